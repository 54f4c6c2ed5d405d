/*
 * Entry points for qoinstall --list and --fax-trace, returning exit codes.
 */
#pragma once
#include <string>

int ListInstallation();
int SwitchFaxTrace(std::u16string folder);
