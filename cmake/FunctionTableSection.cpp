// SPDX-License-Identifier: MIT
// The function table made from the program's first link (cmake/FunctionTable.cmake), carried as
// the read-only data section .qvsym. No code: the functions keep the addresses they had there.
#ifndef QUORVANE_FUNCTION_TABLE
#error "QUORVANE_FUNCTION_TABLE names the table's file"
#endif

asm(".section .qvsym,\"dr\"\n"
    ".incbin \"" QUORVANE_FUNCTION_TABLE "\"\n"
    ".text\n");
