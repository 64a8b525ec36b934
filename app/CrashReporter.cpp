#include "CrashReporter.h"

void TCrashReporter::Install() {}
