// Benchmark of the phone book import: a file's bytes decoded, read into records and imported, for a vCard of one
// card whose note is a long quoted-printable value (soft line breaks every 76 characters) and for a CSV of the
// same size. Run: build/FaxSrc/FaxAddress/faxaddr_import_bench.exe.so under Wine.
#include "QoUnixHeadersBegin.h"
#include <benchmark/benchmark.h>
#include "QoUnixHeadersEnd.h"

#include "PhoneBookFile.h"

#include <string>

namespace {

std::string QuotedPrintableCard(size_t bytes)
{
    std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Alice\r\nTEL;WORK;FAX:0311111111\r\n"
                       "NOTE;ENCODING=QUOTED-PRINTABLE:";
    const std::string piece = "Meeting notes=0D=0Aroom 12, floor 3=0D=0Abring the signed contract=3D=\r\n";
    while (card.size() + piece.size() < bytes)
        card += piece;
    return card + "end\r\nEND:VCARD\r\n";
}

std::string CsvOfSize(size_t bytes)
{
    std::string csv = "Name,Fax Number\r\n";
    for (int n = 0; csv.size() < bytes; ++n)
        csv += "Contact " + std::to_string(n) + ",0311" + std::to_string(100000 + n % 900000) + "\r\n";
    return csv;
}

void Import(benchmark::State& state, const std::string& bytes, bool vcard)
{
    for (auto _ : state) {
        std::u16string text = DecodeImportBytes(bytes);
        std::vector<ImportedRecord> records = vcard ? ReadVCardRecords(text) : ReadCsvRecords(text, u"Name");
        CPhoneBook book;
        ImportOutcome outcome = ImportRecords(book, records);
        benchmark::DoNotOptimize(outcome);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.SetLabel(std::to_string(bytes.size() >> 10) + " KB");
}

void BM_ImportQuotedPrintableCard(benchmark::State& state)
{
    Import(state, QuotedPrintableCard(static_cast<size_t>(state.range(0))), true);
}

void BM_ImportCsv(benchmark::State& state)
{
    Import(state, CsvOfSize(static_cast<size_t>(state.range(0))), false);
}

}  // namespace

BENCHMARK(BM_ImportQuotedPrintableCard)->Arg(256 << 10)->Arg(1 << 20)->Arg(kMaxImportFileBytes - 1024)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportCsv)->Arg(256 << 10)->Arg(1 << 20)->Arg(kMaxImportFileBytes - 1024)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
