// The project's one way to include GoogleTest: Winelib defines the Windows platform macros, which make
// GoogleTest pick its Windows code paths; hide them while its headers are read.
#pragma once
#include "QoUnixHeadersBegin.h"
#include <gtest/gtest.h>
#include "QoUnixHeadersEnd.h"

#include <windows.h>
#include <string>
