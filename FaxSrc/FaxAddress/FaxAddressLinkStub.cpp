// The address book without its device link, job files and cover page: Send ends the dialog with IDOK and
// every other step does nothing. Replaced by the link module's own FaxAddressLink().
#include "FaxAddressLink.h"

IFaxAddressLink& FaxAddressLink()
{
    static IFaxAddressLink link;
    return link;
}
