// The product version, shared by the programs' version records.
#pragma once
#define TARVEX_VERSION_MAJOR 1
#define TARVEX_VERSION_MINOR 0
#define TARVEX_VERSION_BUILD 0
#define TARVEX_VERSION_PATCH 1
#define TARVEX_VERSION_TEXT "1.0.0.1"
#define TARVEX_BUILD_TEXT "1"
