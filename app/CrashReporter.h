#pragma once

// Records unhandled exceptions and fatal faults silently in a report file.
class TCrashReporter {
public:
    // Installs the reporter for the rest of the process. Call first thing in main.
    static void Install();
};
