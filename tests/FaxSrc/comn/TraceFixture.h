// Turns the fax trace on for one test program: a switch key of its own (so that other test programs in
// the shared prefix keep tracing off), a fresh folder holding the mark file, and the file's records.
#pragma once
#include "qotest.h"
#include "QoWide.h"
#include "TraceLog.h"

#include <string>
#include <vector>

class TraceFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Points "faxtrace" at value (no value at all when empty) and drops any instance.
    void SetSwitch(const std::u16string& value);
    void CreateMarkFile();
    std::string FileBytes() const;
    // The records of the mark file: each must open with CR LF NUL and close with NUL.
    std::vector<std::string> Records() const;

    std::u16string folder;    // ends with a backslash
    std::u16string markPath;  // folder + "qoFaxLog.mark"
    std::u16string switchKey;
};

// The program file name as the trace writes it (first command-line argument after its last backslash).
std::u16string ProgramName();
