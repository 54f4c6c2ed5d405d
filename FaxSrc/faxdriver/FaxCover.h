// The cover page of a job whose info file asks for one.
#pragma once
#include "FaxDriver.h"

// Reads the job's cover file (one gray byte per pixel of the fax page), adds it to the TIFF as a frame and
// deletes the file (kept while tracing); FALSE (traced) when it is missing, of another size or unreadable.
BOOL DrawFaxCover(FaxPdev* pdev);
