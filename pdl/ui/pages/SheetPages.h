// The pages of the two PCL6 sheets, in the order the sheets add them; PageDescriptorTable has one row for
// each, in the same order. A document page's number is its place in the sheet, counted from 1: the page
// writes it into the context's ActivePage when it is activated (0 there until a page was).
#pragma once

enum DocumentPageNumber : int {
    kBasicPageNumber = 1,
    kPaperPageNumber,
    kLayoutPageNumber,
    kWatermarkPageNumber,
    kSecurePrintPageNumber,   // only for drivers of the Quorel Cedar series, hence last
    kDocumentPagesEnd,
};
constexpr int kDocumentPageCount = kDocumentPagesEnd - kBasicPageNumber;
// The document sheet of a driver outside that series: all pages but Secure print.
constexpr int kDocumentPagesWithoutSecurePrint = kSecurePrintPageNumber - kBasicPageNumber;
static_assert(kDocumentPagesWithoutSecurePrint == kDocumentPageCount - 1, "Secure print must stay the last page");

// The device sheet's pages, from 0; they keep no number in the context.
enum DevicePage : int {
    kDeviceSettingsPage,
    kDevicePageCount,
};
