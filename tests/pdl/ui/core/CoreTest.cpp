// The DEVMODE, feature table, paper table and snapshot of the PCL6 core, in process.
#include "ContextTestSupport.h"

#include "DriverUiContext.h"
#include "PaperSize.h"
#include "Pcl6Support.h"
#include "SettingsSnapshot.h"
#include "QoStrSafe.h"
#include "QoThread.h"
#include "QoWide.h"

#include <winspool.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using pcl6test::NewContext;

// Drives the PCL6 UI core in process, mostly on contexts from pcl6test::NewContext: the feature
// table mapping names to fields of the private DEVMODE, field reads that repair out-of-range
// values, MergeDevmode and the conversion and copy-out paths with their size checks, the
// paper-size table, the settings snapshot and change tracker, the locale and country helpers and
// the pipe wait. Results are checked by exact return codes, and failed calls must leave caller
// buffers untouched. The last test copies the process-wide driver defaults while another thread
// keeps making contexts and requires every copy to be one consistent state.
TEST(FeatureTable, SizeMustMatchTheFieldExactly)
{
    auto ctx = NewContext();
    // A size is accepted only when it equals the field's size exactly; unknown names and names
    // differing in case give E_INVALIDARG, and the empty name acts as a field of size 0.
    struct Case {
        const char* name;
        DWORD size;
        HRESULT expected;
    } cases[] = {
        {"ScaleRadio", 4, S_OK},
        {"ScaleRadio", 2, STRSAFE_E_INSUFFICIENT_BUFFER},
        {"ScaleRadio", 8, STRSAFE_E_INSUFFICIENT_BUFFER},
        {"MultipleUp", 2, S_OK},
        {"WatermarkData", 816, S_OK},
        {"WatermarkData", 815, STRSAFE_E_INSUFFICIENT_BUFFER},
        {"CustomPaperSize", 1440, S_OK},
        {"FavoriteName", 512, S_OK},
        {"SimpleBookle", 2, S_OK},
        {"NoSuchField", 2, E_INVALIDARG},
        {"scaleradio", 4, E_INVALIDARG},
        {"", 0, S_OK},
        {"", 2, STRSAFE_E_INSUFFICIENT_BUFFER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + std::to_string(c.size));
        // The buffer is 8 bytes longer than size and filled with 0xAB, so any write on failure,
        // even past size, shows in the comparison.
        std::vector<BYTE> buffer(c.size + 8, 0xAB);
        EXPECT_EQ(GetFeatureByName(ctx.get(), c.name, buffer.data(), c.size), c.expected);
        if (c.expected != S_OK) {
            EXPECT_EQ(buffer, std::vector<BYTE>(c.size + 8, 0xAB)) << "nothing is copied on failure";
        }
        // Writing back the bytes just read, with the same size, must give the same result code as
        // the read.
        EXPECT_EQ(SetFeatureByName(ctx.get(), c.name, buffer.data(), c.size), c.expected);
    }
    // Without a context the get gives E_PENDING while the set gives E_FAIL.
    EXPECT_EQ(GetFeatureByName(nullptr, "ScaleRadio", nullptr, 4), E_PENDING);
    EXPECT_EQ(SetFeatureByName(nullptr, "ScaleRadio", nullptr, 4), E_FAIL);
}

TEST(FeatureTable, ReadsAndWritesTheNamedPrivateField)
{
    auto ctx = NewContext();
    int32_t radio = 0;
    ASSERT_EQ(GetFeatureByName(ctx.get(), "ScaleRadio", &radio, 4), S_OK);
    EXPECT_EQ(radio, 100);
    int16_t nup = 4;
    ASSERT_EQ(SetFeatureByName(ctx.get(), "MultipleUp", &nup, 2), S_OK);
    EXPECT_EQ(ctx->privatePart->MultipleUp, 4);
    int16_t booklet = 1;
    ASSERT_EQ(SetFeatureByName(ctx.get(), "SimpleBookle", &booklet, 2), S_OK);
    EXPECT_EQ(ctx->devmode.priv.SimpleBookle, 1);
    // Every named slot points at its own field and no two slots overlap.
    std::vector<int> owner(sizeof(PrivateDevmode), -1);
    int empty = 0;
    // Each byte of PrivateDevmode may belong to at most one named slot; owner records which slot
    // took it, and unnamed slots are counted instead of checked.
    for (int i = 0; i < kFeatureSlotCount; ++i) {
        const FeatureSlot& slot = ctx->featureTable[i];
        if (!slot.name[0]) {
            ++empty;
            continue;
        }
        // Checked before the bytes are marked, so owner is never indexed past its end.
        ASSERT_LE(slot.offset + slot.size, sizeof(PrivateDevmode)) << slot.name;
        for (uint32_t b = slot.offset; b < slot.offset + slot.size; ++b) {
            EXPECT_EQ(owner[b], -1) << slot.name;
            owner[b] = i;
        }
    }
    EXPECT_EQ(empty, 6);
    EXPECT_EQ(std::string(ctx->featureTable[3].name), "");
    EXPECT_EQ(std::string(ctx->featureTable[77].name), "SimpleBookle");
    EXPECT_EQ(ctx->featureTable[32].offset, 1968u);
}

TEST(DevmodeField, ReadRepairsAndSetWritesByBit)
{
    auto ctx = NewContext();
    int16_t value = -7;
    int16_t fifty = 50;
    // The set stores 50 in the private Scale, yet the read of DM_SCALE gives 100, so the read does
    // not come from that field.
    ASSERT_EQ(SetDevmodeField(ctx.get(), DM_SCALE, &fifty), S_OK);
    EXPECT_EQ(GetDevmodeField(ctx.get(), DM_SCALE, &value), S_OK);
    EXPECT_EQ(value, 100);
    EXPECT_EQ(ctx->privatePart->Scale, 50);

    // Each row stores a value and expects the read to give the repaired value: orientation 3 or 0
    // reads as 1 while 2 stays, copies 1000 reads as 1 while 999 stays, media type 265 reads as 1
    // while 264 stays.
    struct Case {
        DWORD code;
        int16_t stored;
        int16_t read;
    } cases[] = {
        {DM_ORIENTATION, 3, 1}, {DM_ORIENTATION, 2, 2}, {DM_ORIENTATION, 0, 1}, {DM_COPIES, 0, 1},
        {DM_COPIES, 1000, 1}, {DM_COPIES, 999, 999}, {DM_COLLATE, -1, 0}, {DM_COLLATE, 2, 0}, {DM_COLLATE, 1, 1},
        {0x404000, -3, 0}, {0x404000, 2, 2},
        {DM_MEDIATYPE, 265, 1}, {DM_MEDIATYPE, 264, 264}, {DM_MEDIATYPE, -1, 1}, {DM_PAPERSIZE, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(SetDevmodeField(ctx.get(), c.code, &c.stored), S_OK);
        ASSERT_EQ(GetDevmodeField(ctx.get(), c.code, &value), S_OK);
        EXPECT_EQ(value, c.read);
        ASSERT_EQ(GetDevmodeField(ctx.get(), c.code, &value), S_OK);
        EXPECT_EQ(value, c.read) << "the repair is written back";
    }
    // DM_COLOR is read without touching the output, so the preset 1234 survives; setting it fails.
    value = 1234;
    EXPECT_EQ(GetDevmodeField(ctx.get(), DM_COLOR, &value), S_OK);
    EXPECT_EQ(value, 1234);
    EXPECT_EQ(SetDevmodeField(ctx.get(), DM_COLOR, &fifty), E_FAIL);
    // The form name is cut to 31 characters plus the terminator.
    EXPECT_EQ(SetDevmodeField(ctx.get(), DM_FORMNAME, L"A5 with a name longer than thirty-one chars"), S_OK);
    EXPECT_EQ(qo::U16(ctx->publicPart->dmFormName), u"A5 with a name longer than thir");
    // dmFields is cleared first so the check below sees only the bits this set call adds.
    ctx->publicPart->dmFields = 0;
    EXPECT_EQ(SetDevmodeField(ctx.get(), 0x7FFF, nullptr), S_OK);
    EXPECT_EQ(ctx->publicPart->dmFields, DWORD(0x1000C));
}

// Builds a whole record, public and private parts, initialised for device, as a caller would hand
// to the merge or conversion calls.
Pcl6Devmode Incoming(const WCHAR* device = L"Quorel CedarFX Series PCL6")
{
    Pcl6Devmode dm;
    InitPublicDevmode(&dm.pub, device);
    InitPrivateDevmode(&dm.priv, device);
    return dm;
}

TEST(MergeDevmode, TakesPublicFieldsByTheRulesAndLeavesTheIncomingAlone)
{
    auto ctx = NewContext();
    Pcl6Devmode in = Incoming();
    in.pub.dmYResolution = 1200;
    in.pub.dmCopies = 5;
    in.pub.dmOrientation = 2;
    in.pub.dmCollate = 7;  // out of range: not taken
    in.pub.dmPaperSize = DMPAPER_A5;
    in.priv.MultipleUp = 99;  // repaired on the way in
    in.priv.FavoriteIndex = 31;
    // Kept to prove MergeDevmode leaves its input unchanged.
    const Pcl6Devmode before = in;
    ASSERT_EQ(MergeDevmode(&ctx->devmode, &in.pub), 1);
    EXPECT_EQ(memcmp(&before, &in, sizeof in), 0);
    EXPECT_EQ(ctx->devmode.pub.dmYResolution, 600);
    EXPECT_EQ(ctx->devmode.pub.dmCopies, 5);
    EXPECT_EQ(ctx->devmode.pub.dmOrientation, 2);
    EXPECT_EQ(ctx->devmode.pub.dmCollate, 0);
    EXPECT_EQ(ctx->devmode.pub.dmPaperSize, DMPAPER_A5);
    // Taking A5 also sets width and length in tenths of a millimetre, 1480 by 2100.
    EXPECT_EQ(ctx->devmode.pub.dmPaperWidth, 1480);
    EXPECT_EQ(ctx->devmode.pub.dmPaperLength, 2100);
    EXPECT_EQ(ctx->devmode.priv.MultipleUp, 1);
    EXPECT_EQ(ctx->devmode.priv.FavoriteIndex, 26);
}

TEST(MergeDevmode, ForeignPrivatePartIsIgnoredAndBadHeadersAreRejected)
{
    auto ctx = NewContext();
    // A value the merge would overwrite if it took the incoming private part.
    ctx->devmode.priv.MultipleUp = 4;
    // Another device name, with a different private size and driver version: only the public part
    // is taken.
    Pcl6Devmode in = Incoming(L"Other Printer");
    in.pub.dmDriverExtra = 100;
    in.pub.dmDriverVersion = 0x300;
    in.pub.dmCopies = 3;
    ASSERT_EQ(MergeDevmode(&ctx->devmode, &in.pub), 1);
    EXPECT_EQ(ctx->devmode.priv.MultipleUp, 4);
    EXPECT_EQ(ctx->devmode.pub.dmCopies, 3);
    EXPECT_EQ(ctx->devmode.pub.dmDriverExtra, kPrivateDevmodeSize) << "the target keeps its header";

    // Same device, but the private signature is not PRIV, so the incoming MultipleUp 9 is ignored.
    Pcl6Devmode signed_ = Incoming();
    memcpy(signed_.priv.signature, "PRIX", 4);
    signed_.priv.MultipleUp = 9;
    ASSERT_EQ(MergeDevmode(&ctx->devmode, &signed_.pub), 1);
    EXPECT_EQ(ctx->devmode.priv.MultipleUp, 4) << "no PRIV signature, no private part";

    // A record without a device name, of an older size, or that sets no dmFields bit still gives its settings
    // (as a conversion keeps them); one too short to hold dmFields, or of no known version, gives nothing.
    Pcl6Devmode given = Incoming();
    given.pub.dmCopies = 9;
    // Each lambda spoils one header field of a copy; dmCopies is reset to 1 before each merge so
    // reading 9 afterwards shows the settings were taken.
    for (auto spoil : {+[](DEVMODEW& d) { d.dmDeviceName[0] = 0; }, +[](DEVMODEW& d) { d.dmSize = 192; },
                       +[](DEVMODEW& d) { d.dmFields = 0; }}) {
        Pcl6Devmode copy = given;
        spoil(copy.pub);
        ctx->devmode.pub.dmCopies = 1;
        EXPECT_EQ(MergeDevmode(&ctx->devmode, &copy.pub), 1);
        EXPECT_EQ(ctx->devmode.pub.dmCopies, 9);
    }
    const Pcl6Devmode kept = ctx->devmode;
    // Size 72, or an unknown spec version, must make MergeDevmode return 0 and leave the whole
    // target as kept, checked byte for byte.
    for (auto spoil : {+[](DEVMODEW& d) { d.dmSize = 72; }, +[](DEVMODEW& d) { d.dmSize = 200, d.dmSpecVersion = 0; }}) {
        Pcl6Devmode copy = given;
        copy.pub.dmCopies = 5;
        spoil(copy.pub);
        EXPECT_EQ(MergeDevmode(&ctx->devmode, &copy.pub), 0);
        EXPECT_EQ(memcmp(&kept, &ctx->devmode, sizeof kept), 0);
    }
    // A null input is accepted and returns 1.
    EXPECT_EQ(MergeDevmode(&ctx->devmode, nullptr), 1);
}

TEST(MergeDevmode, UnknownCustomPaperFallsBackToA4Size)
{
    auto ctx = NewContext();
    Pcl6Devmode in = Incoming();
    in.pub.dmPaperSize = 319;  // no custom paper of that id in any store
    ASSERT_EQ(MergeDevmode(&ctx->devmode, &in.pub), 1);
    // An id with no custom paper keeps the id but takes A4 dimensions, 2100 by 2970.
    EXPECT_EQ(ctx->devmode.pub.dmPaperSize, 319);
    EXPECT_EQ(ctx->devmode.pub.dmPaperWidth, 2100);
    EXPECT_EQ(ctx->devmode.pub.dmPaperLength, 2970);
    in.pub.dmPaperSize = 200;  // neither table nor custom: the country default
    ASSERT_EQ(MergeDevmode(&ctx->devmode, &in.pub), 1);
    // The country default depends on the machine's country, so either A4 or Letter is accepted.
    EXPECT_TRUE(ctx->devmode.pub.dmPaperSize == DMPAPER_A4 || ctx->devmode.pub.dmPaperSize == DMPAPER_LETTER);
}

// A caller's values this printer does not print with: the merge keeps the setting as it was, a conversion
// gives the default; values it does print with are taken by both.
TEST(MergeDevmode, CallersValuesThePrinterCannotPrintWithAreNotTaken)
{
    // The caller's scale, print quality, default source and media type checked in each case.
    struct Values {
        short scale, quality, source;
        DWORD media;
    };
    // Each out-of-range value is expected to come out as its default here; in-range values come
    // out as given.
    const Values kDefaults = {100, 600, DMBIN_AUTO, 1};
    const struct {
        Values in, taken;
    } cases[] = {
        {{0, 600, DMBIN_AUTO, 1}, kDefaults},
        {{-5, -4, 999, 0xFFFFFFFF}, kDefaults},
        {{32767, 0, 0, 0}, kDefaults},
        {{100, 32767, -1, 265}, kDefaults},
        {{25, 1200, DMBIN_MANUAL, 257}, {25, 1200, DMBIN_MANUAL, 257}},
        {{400, 600, DMBIN_UPPER, 264}, {400, 600, DMBIN_UPPER, 264}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.scale);
        Pcl6Devmode in = Incoming();
        in.pub.dmScale = c.in.scale;
        in.pub.dmPrintQuality = c.in.quality;
        in.pub.dmDefaultSource = c.in.source;
        in.pub.dmMediaType = c.in.media;
        // A fresh context per case, so each merge starts from the defaults.
        auto ctx = NewContext();
        ASSERT_EQ(MergeDevmode(&ctx->devmode, &in.pub), 1);
        Pcl6Devmode converted = Incoming();
        LONG needed = kPcl6DevmodeSize;
        // The same input through a conversion, whose result must agree with the merge field by
        // field.
        ASSERT_TRUE(Pcl6ConvertDevMode(L"x", &in.pub, &converted.pub, &needed, kCdmConvert));
        for (const DEVMODEW* dm : {&ctx->devmode.pub, &converted.pub}) {
            EXPECT_EQ(dm->dmScale, c.taken.scale);
            EXPECT_EQ(dm->dmPrintQuality, c.taken.quality);
            EXPECT_EQ(dm->dmDefaultSource, c.taken.source);
            EXPECT_EQ(dm->dmMediaType, c.taken.media);
        }
    }
}

TEST(ConvertDevmode, ConvertsTo351AndBackBySize)
{
    Pcl6Devmode in = Incoming();
    in.pub.dmCopies = 7;
    BYTE out[400];
    memset(out, 0xCC, sizeof out);
    auto outDm = reinterpret_cast<DEVMODEW*>(out);
    // needed 10 is too small, so the call fails, reports 304 in needed and sets
    // ERROR_INSUFFICIENT_BUFFER; the retry then passes that 304.
    LONG needed = 10;
    EXPECT_FALSE(Pcl6ConvertDevMode(L"x", &in.pub, outDm, &needed, kCdmConvert351));
    EXPECT_EQ(needed, 304);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_TRUE(Pcl6ConvertDevMode(L"x", &in.pub, outDm, &needed, kCdmConvert351));
    EXPECT_EQ(outDm->dmSize, 192);
    EXPECT_EQ(outDm->dmSpecVersion, 0x320);
    EXPECT_EQ(outDm->dmDriverVersion, 0x350);
    EXPECT_EQ(outDm->dmDriverExtra, 112);
    EXPECT_EQ(outDm->dmCopies, 7);
    // The 3.51 record is a 192-byte public part followed by 112 zero private bytes, 192 + 112 =
    // 304.
    for (int i = 192; i < 304; ++i)
        ASSERT_EQ(out[i], 0) << i;
    EXPECT_EQ(out[304], 0xCC) << "nothing past the 3.51 record";

    Pcl6Devmode full = Incoming();
    needed = kPcl6DevmodeSize;
    ASSERT_TRUE(Pcl6ConvertDevMode(L"x", &in.pub, &full.pub, &needed, kCdmConvert));
    // kCdmConvert into a full-size record copies the input exactly.
    EXPECT_EQ(memcmp(&full, &in, sizeof full), 0);
    needed = kPcl6DevmodeSize - 1;
    EXPECT_FALSE(Pcl6ConvertDevMode(L"x", &in.pub, &full.pub, &needed, kCdmConvert));
    EXPECT_FALSE(Pcl6ConvertDevMode(L"x", &in.pub, &full.pub, nullptr, kCdmConvert));
    // One byte short, no size pointer or the unknown mode 3 each fail; the last sets
    // ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(Pcl6ConvertDevMode(L"x", &in.pub, &full.pub, &needed, 3));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // With needed 0 the driver-default call fails yet reports the full size.
    needed = 0;
    EXPECT_FALSE(Pcl6ConvertDevMode(L"x", nullptr, nullptr, &needed, kCdmDriverDefault));
    EXPECT_EQ(needed, LONG(kPcl6DevmodeSize));
}

TEST(ConvertDevmode, CopyOutFitsTheCallersSmallerRecord)
{
    Pcl6Devmode ours = Incoming();
    ours.pub.dmCopies = 4;
    ours.priv.MultipleUp = 2;
    // A caller that knows only the public part gets that and no private bytes.
    DEVMODEW callerIn = ours.pub;
    callerIn.dmDriverExtra = 0;
    BYTE out[kPcl6DevmodeSize + 16];
    memset(out, 0xEE, sizeof out);
    ASSERT_EQ(CopyDevmodeOut(&ours, &callerIn, reinterpret_cast<DEVMODEW*>(out), sizeof out), 1);
    auto outDm = reinterpret_cast<DEVMODEW*>(out);
    EXPECT_EQ(outDm->dmDriverExtra, 0);
    EXPECT_EQ(outDm->dmCopies, 4);
    // Byte 220 is the first past the public DEVMODEW, so 0xEE there shows no private bytes were
    // written.
    EXPECT_EQ(out[220], 0xEE);
    // The same driver gets the whole record.
    memset(out, 0xEE, sizeof out);
    ASSERT_EQ(CopyDevmodeOut(&ours, &ours.pub, reinterpret_cast<DEVMODEW*>(out), sizeof out), 1);
    EXPECT_EQ(memcmp(out, &ours, sizeof ours), 0);
    // A caller that handed in another driver's record, whose private part is smaller, gets that driver's
    // version and private size back, zeroed: its record is all the room it is known to have.
    Pcl6Devmode other = ours;
    other.pub.dmDriverVersion = 0x500;
    other.pub.dmDriverExtra = 4844;
    memset(out, 0xEE, sizeof out);
    ASSERT_EQ(CopyDevmodeOut(&ours, &other.pub, reinterpret_cast<DEVMODEW*>(out), sizeof out), 1);
    EXPECT_EQ(outDm->dmDriverVersion, 0x500);
    EXPECT_EQ(outDm->dmDriverExtra, 4844);
    EXPECT_EQ(outDm->dmCopies, 4);
    for (int i = 220; i < 220 + 4844; ++i)
        ASSERT_EQ(out[i], 0) << i;
    EXPECT_EQ(out[220 + 4844], 0xEE);
    // An older public size with our whole private part: that size, and our private part behind it.
    Pcl6Devmode older = ours;
    older.pub.dmSize = 188;
    memset(out, 0xEE, sizeof out);
    ASSERT_EQ(CopyDevmodeOut(&ours, &older.pub, reinterpret_cast<DEVMODEW*>(out), sizeof out), 1);
    EXPECT_EQ(outDm->dmSize, 188);
    EXPECT_EQ(outDm->dmDriverExtra, kPrivateDevmodeSize);
    EXPECT_EQ(memcmp(out + 188, &ours.priv, sizeof ours.priv), 0);
    EXPECT_EQ(out[188 + kPrivateDevmodeSize], 0xEE);
    // A null output gives 0.
    EXPECT_EQ(CopyDevmodeOut(&ours, &ours.pub, nullptr, sizeof out), 0);
}

// Every way a conversion can be asked to write more than the caller's buffer: it refuses and writes nothing.
TEST(ConvertDevmode, NeverWritesPastTheCallersBuffer)
{
    Pcl6Devmode ours = Incoming();
    DEVMODEW foreign = ours.pub;  // another driver's record: no driver version, no private part
    foreign.dmDriverVersion = 0;
    foreign.dmDriverExtra = 0;
    DEVMODEW stub = ours.pub;  // a header too short to size anything
    stub.dmSize = 40;
    struct Case {
        const char* what;
        const DEVMODEW* pdmIn;   // null: the conversion export with an empty output header
        // copies says whether the call must succeed; expectError is the last error when it must
        // not.
        DWORD capacity;
        bool copies;
        DWORD expectError;
    } cases[] = {
        {"foreign record, 219-byte buffer", &foreign, 219, false, ERROR_INSUFFICIENT_BUFFER},
        {"foreign record, 220-byte buffer", &foreign, 220, true, 0},
        {"foreign record, whole buffer", &foreign, kPcl6DevmodeSize, true, 0},
        {"our record, one byte short", &ours.pub, kPcl6DevmodeSize - 1, false, ERROR_INSUFFICIENT_BUFFER},
        {"short header, whole buffer", &stub, kPcl6DevmodeSize, false, ERROR_INVALID_PARAMETER},
        {"conversion export, output version 0", nullptr, 220, false, ERROR_INSUFFICIENT_BUFFER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The buffer holds capacity bytes plus 64 guard bytes, all 0xEE; a foreign record needs
        // the 220-byte public part only, so 219 fails and 220 succeeds.
        std::vector<BYTE> buffer(c.capacity + 64, 0xEE);
        auto out = reinterpret_cast<DEVMODEW*>(buffer.data());
        SetLastError(0);
        bool copied;
        if (c.pdmIn) {
            copied = CopyDevmodeOut(&ours, c.pdmIn, out, c.capacity) == 1;
        } else {
            memset(out, 0, 220);
            out->dmSize = 220;  // what a caller that never filled the header passes
            LONG needed = static_cast<LONG>(c.capacity);
            copied = Pcl6ConvertDevMode(L"x", &ours.pub, out, &needed, kCdmConvert);
        }
        EXPECT_EQ(copied, c.copies);
        if (!c.copies) {
            EXPECT_EQ(GetLastError(), c.expectError);
            // On failure the copy-out path must leave every byte, guards included, at 0xEE; the
            // conversion path had its header written by the test, so only the guard bytes are
            // checked below.
            if (c.pdmIn) {
                for (size_t i = 0; i < buffer.size(); ++i)
                    ASSERT_EQ(buffer[i], 0xEE) << "byte " << i << " written";
            }
        }
        // In every case, success or not, nothing past capacity may be written.
        for (size_t i = c.capacity; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xEE) << "byte " << i << " past the buffer";
    }
}

TEST(PaperSize, TableAndCustomLookups)
{
    struct Case {
        int code;
        int width, length;
        int tenthW, tenthL;
    } cases[] = {
        {DMPAPER_LETTER, 5100, 6600, 2159, 2794}, {DMPAPER_A4, 4960, 7015, 2100, 2970},
        {DMPAPER_LEGAL, 5100, 8400, 2159, 3556},  {280, 2692, 3826, 1140, 1620},
        {300, 4960, 7015, 2100, 2970},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // With a null first argument the lookup uses the table; width and length are in dots, and
        // margins left and bottom are both 95.
        PaperSizeBlock size = {};
        EXPECT_EQ(GetPaperSize(nullptr, c.code, &size), 0);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.length, c.length);
        EXPECT_EQ(size.left, 95);
        EXPECT_EQ(size.bottom, 95);
        // DotsToTenthMm turns those dots into tenths of a millimetre, A4's 4960 by 7015 into 2100
        // by 2970; code 300 is expected to give A4's values.
        EXPECT_EQ(DotsToTenthMm(size.width), c.tenthW);
        EXPECT_EQ(DotsToTenthMm(size.length), c.tenthL);
    }
    PaperSizeBlock untouched = {1, 2, 3, 4, 5, 6};
    // Code 200 is not in the table, so the block keeps its preset width 1.
    GetPaperSize(nullptr, 200, &untouched);
    EXPECT_EQ(untouched.width, 1);
    EXPECT_EQ(PaperSizeTable[0].code, 1);
    EXPECT_EQ(PaperSizeTable[3].code, 13);
    EXPECT_EQ(PaperSizeTable[27].landscape.width, 3826) << "landscape block is length first";
}

TEST(SettingsSnapshot, TracksTheProfileFieldsOnly)
{
    auto ctx = NewContext();
    // The snapshot keeps the tracked settings at construction; Differs compares the context
    // against them, so changing dmCopies and restoring it returns to no difference.
    SettingsSnapshot snapshot(ctx.get());
    EXPECT_FALSE(snapshot.Differs());
    ctx->publicPart->dmCopies = 2;
    EXPECT_TRUE(snapshot.Differs());
    ctx->publicPart->dmCopies = 1;
    EXPECT_FALSE(snapshot.Differs());

    // Each change goes to its own fresh context; tracked says whether Differs must see it, and
    // Refresh must take the changed state as the new base.
    struct Change {
        const char* what;
        void (*apply)(DriverUiContext*);
        bool tracked;
    } changes[] = {
        {"watermark text", [](DriverUiContext* c) { c->privatePart->WatermarkData.text[0] = L'X'; }, true},
        {"secure job name", [](DriverUiContext* c) { lstrcpyW(c->privatePart->SecureJobName, L"Payroll"); }, true},
        {"media type high word", [](DriverUiContext* c) { c->publicPart->dmMediaType += 0x10000; }, false},
        {"soft font", [](DriverUiContext* c) { c->privatePart->UseSoftFont = 0; }, true},
        {"header font size", [](DriverUiContext* c) { c->privatePart->HeaderFontSize = 12; }, false},
        {"poster", [](DriverUiContext* c) { c->privatePart->PosterPrint = 1; }, false},
        {"booklet", [](DriverUiContext* c) { c->privatePart->SimpleBookle = 1; }, true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        auto fresh = NewContext();
        SettingsSnapshot s(fresh.get());
        change.apply(fresh.get());
        EXPECT_EQ(s.Differs(), change.tracked);
        s.Refresh(fresh.get());
        EXPECT_FALSE(s.Differs());
    }
}

TEST(ChangeTracker, QueryResultsByPage)
{
    auto ctx = NewContext();
    ChangeTracker tracker;
    // The first query on a new tracker takes a snapshot.
    EXPECT_EQ(ChangeTracker::Query(&tracker, 1, ctx.get()), kSnapshotTaken);
    ASSERT_TRUE(tracker.snapshot);
    // With the tracker's page at 2, a query from page 2 reports on the current page and one from
    // page 3 on another page.
    tracker.page = 2;
    EXPECT_EQ(ChangeTracker::Query(&tracker, 2, ctx.get()), kSettingsUnchanged);
    EXPECT_EQ(ChangeTracker::Query(&tracker, 3, ctx.get()), kOtherPageUnchanged);
    ctx->privatePart->MultipleUp = 2;
    EXPECT_EQ(ChangeTracker::Query(&tracker, 2, ctx.get()), kSettingsChanged);
    EXPECT_EQ(ChangeTracker::Query(&tracker, 3, ctx.get()), kOtherPageDiffers);
    // Page 0 makes the next query take a fresh snapshot, after which the MultipleUp change no
    // longer counts.
    tracker.page = 0;
    EXPECT_EQ(ChangeTracker::Query(&tracker, 2, ctx.get()), kSnapshotTaken);
    tracker.page = 2;
    EXPECT_EQ(ChangeTracker::Query(&tracker, 2, ctx.get()), kSettingsUnchanged) << "the query took a new snapshot";
}

TEST(UiContext, DefaultsAndTheProcessWideCopy)
{
    auto ctx = NewContext();
    // publicPart and privatePart point into the context's own devmode, in the copy as well.
    EXPECT_EQ(ctx->publicPart, &ctx->devmode.pub);
    EXPECT_EQ(ctx->privatePart, &ctx->devmode.priv);
    // A new context has all 1440 bytes of CustomPaperSize zero, while the process-wide defaults
    // have custom papers filled in, the twentieth named Custom 20.
    const BYTE zeros[1440] = {};
    EXPECT_EQ(memcmp(ctx->privatePart->CustomPaperSize, zeros, 1440), 0);
    auto copy = std::make_unique<DriverUiContext>();
    ASSERT_TRUE(CopyDriverDefaultContext(copy.get()));
    const DriverUiContext* defaults = copy.get();
    EXPECT_EQ(defaults->privatePart, &defaults->devmode.priv);
    EXPECT_EQ(qo::U16(defaults->privatePart->CustomPaperSize[19].name), u"Custom 20");
    EXPECT_EQ(defaults->privatePart->CustomPaperSize[0].width, 4960);
}

TEST(ConvertDevmode, DriverDefaultOfAPrinter)
{
    Pcl6Devmode out;
    LONG needed = sizeof out;
    // An unknown printer name fails without needing the installed printer.
    EXPECT_FALSE(Pcl6ConvertDevMode(L"QoTest no such printer", nullptr, &out.pub, &needed, kCdmDriverDefault));
    HANDLE printer = nullptr;
    // The rest needs the printer installed; without it the test is skipped.
    if (!OpenPrinterW(const_cast<WCHAR*>(L"Quorel CedarFX Series PCL6"), &printer, nullptr))
        GTEST_SKIP() << "the PCL6 printer is not installed in this prefix";
    ClosePrinter(printer);
    memset(&out, 0, sizeof out);
    ASSERT_TRUE(Pcl6ConvertDevMode(L"Quorel CedarFX Series PCL6", nullptr, &out.pub, &needed, kCdmDriverDefault));
    EXPECT_EQ(needed, LONG(kPcl6DevmodeSize));
    EXPECT_EQ(qo::U16(out.pub.dmDeviceName), u"Quorel CedarFX Series PCL6");
    EXPECT_EQ(out.pub.dmDriverExtra, kPrivateDevmodeSize);
    // The private part written for the printer carries the PRIV signature.
    EXPECT_EQ(memcmp(out.priv.signature, "PRIV", 4), 0);
}

// Every LANGID asked: the codes the table gives are exactly the list of locale-suffixes.txt, and NEUT.
TEST(LocaleHelpers, SuffixTableGivesEveryCodeOfTheList)
{
    // The list file is read from under QO_SOURCE_DIR, or the current directory when that is unset.
    const char* source = getenv("QO_SOURCE_DIR");
    FILE* file = fopen((std::string(source ? source : ".") + "/tests/pdl/ui/locale-suffixes.txt").c_str(), "r");
    ASSERT_NE(file, nullptr);
    // NEUT is expected besides the codes the file lists; lines starting with '#' and empty lines
    // are skipped, and line endings are stripped.
    std::set<std::string> listed = {"NEUT"};
    for (char line[256]; fgets(line, sizeof line, file);)
        if (line[0] != '#' && line[0] != '\n')
            listed.insert(std::string(line, strcspn(line, "\r\n")));
    fclose(file);
    ASSERT_EQ(listed.size(), 209u);
    std::set<std::string> given;
    // Every one of the 65536 LANGIDs is asked, so given holds each distinct suffix the table can
    // return.
    for (DWORD id = 0; id <= 0xFFFF; ++id)
        given.insert(qo::Narrow(qo::U16(LocaleSuffixFor(static_cast<LANGID>(id)))));
    std::string missing, unlisted;
    // The sets are compared both ways, naming codes no language gets and codes the list lacks.
    for (const std::string& code : listed)
        missing += given.count(code) ? "" : " " + code;
    for (const std::string& code : given)
        unlisted += listed.count(code) ? "" : " " + code;
    EXPECT_EQ(missing, "") << "codes no language gets";
    EXPECT_EQ(unlisted, "") << "codes not in the list";
}

TEST(LocaleHelpers, SuffixTableCountryCodesAndOemText)
{
    // Sample LANGIDs and their expected suffix, including ones that come back as enUS and pairs
    // that share a code.
    struct Suffix {
        LANGID id;
        const char16_t* code;
    } suffixes[] = {
        {0x0409, u"enUS"}, {0x0804, u"zhCN"}, {0x0404, u"zhTW"}, {0x0C04, u"zhHK"}, {0x1004, u"zhSG"},
        {0x1404, u"zhMO"}, {0x0407, u"deDE"}, {0x040C, u"frFR"}, {0x0410, u"itIT"}, {0x0419, u"ruRU"},
        {0x041F, u"trTR"}, {0x0401, u"arSA"}, {0x040D, u"heIL"}, {0x0000, u"NEUT"}, {0x0809, u"enGB"},
        {0x0C0A, u"esES"}, {0x0416, u"ptBR"}, {0x0476, u"enUS"}, {0x3C09, u"enUS"}, {0x043B, u"siNN"},
        {0x243B, u"siIF"}, {0x042E, u"lsDE"}, {0x082E, u"lsDE"}, {0x0458, u"maIN"}, {0x047C, u"mwMW"},
        {0x0859, u"sdPK"},
    };
    for (const Suffix& s : suffixes)
        EXPECT_EQ(qo::U16(LocaleSuffixFor(s.id)), s.code) << std::hex << s.id;

    struct Country {
        int code;
        int metric;
    } countries[] = {{1, 0}, {2, 0}, {52, 0}, {50, 0}, {59, 0}, {500, 0}, {599, 0},
                     {49, 1}, {44, 1}, {60, 1}, {600, 1}, {86, 1}, {0, 1}};
    for (const Country& c : countries)
        EXPECT_EQ(IsMetricCountryCode(c.code), c.metric) << c.code;

    char oem[8];
    EXPECT_GT(WideToOem(oem, sizeof oem, L"Cedar"), 0);
    EXPECT_STREQ(oem, "Cedar");
    // A 4-byte buffer takes 3 characters and the terminator.
    WideToOem(oem, 4, L"Longer than four");
    EXPECT_EQ(oem[3], 0) << "always terminated within the buffer";
}

TEST(DriverPipes, ABusyPipeIsWaitedForOnlySoLong)
{
    const WCHAR* name = L"\\\\.\\pipe\\qo-pcl6-busy-test";
    HANDLE server = CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
                                     512, 512, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    // The pipe allows one instance and this client holds it, so SendPipeClose cannot connect.
    HANDLE holder = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE) << "the one instance is taken";
    const DWORD start = GetTickCount();
    // Given a 300 ms wait, the call must fail after at least 250 ms and under 5000 ms.
    EXPECT_FALSE(SendPipeClose(name, 300));
    const DWORD waited = GetTickCount() - start;
    EXPECT_GE(waited, 250u);
    EXPECT_LT(waited, 5000u);
    CloseHandle(holder);
    CloseHandle(server);
}

}  // namespace

// Sheets read the driver defaults while other threads make contexts: every copy handed out is one whole
// state, never half of two.
TEST(DriverDefaults, CopiesAreWholeWhileAnotherThreadRefreshesThem)
{
    // A context is made before the writer starts, so the defaults are present for the first copy.
    NewContext();
    volatile LONG stop = 0;
    // Keeps making contexts for two device names of different lengths until stop is set.
    HANDLE writer = qo::StartThread([&stop]() -> DWORD {
        for (int i = 0; !stop; ++i)
            NewContext(i % 2 ? L"Quorel Writer One PCL6" : L"Quorel Writer Number Two PCL6");
        return 0;
    });
    ASSERT_NE(writer, nullptr);
    auto copy = std::make_unique<DriverUiContext>();
    int copies = 0;
    const DWORD start = GetTickCount();
    // Copies for 1.5 seconds; each copy's device name must equal its driver name cut to 31
    // characters, which fails if the copy mixes two refreshes.
    while (GetTickCount() - start < 1500) {
        ASSERT_TRUE(CopyDriverDefaultContext(copy.get()));
        ++copies;
        const std::u16string driver = qo::U16(copy->driverName);
        ASSERT_EQ(qo::U16(copy->devmode.pub.dmDeviceName), driver.substr(0, 31)) << "copy " << copies;
        ASSERT_EQ(copy->publicPart, &copy->devmode.pub);
    }
    // stop is set with an interlocked write, and the writer is joined before its handle is closed.
    InterlockedExchange(&stop, 1);
    WaitForSingleObject(writer, INFINITE);
    CloseHandle(writer);
}
