# SPDX-License-Identifier: MIT
# quorvane_warnings: an interface target that every target of our own links privately, so the
# flags reach our sources and never the toolkit's headers (those come in as system includes).
add_library(quorvane_warnings INTERFACE)

if(MSVC)
    target_compile_options(quorvane_warnings INTERFACE
        /W4          # the high warning level
        /permissive- # standard conformance
    )
    if(QUORVANE_WERROR)
        target_compile_options(quorvane_warnings INTERFACE /WX)
    endif()
else()
    target_compile_options(quorvane_warnings INTERFACE
        -Wall                   # the common set
        -Wextra                 # and the rest of the reasonable ones
        -Wpedantic              # no compiler extensions
        -Wshadow                # a name hiding another one
        -Wconversion            # implicit narrowing conversions
        -Wsign-conversion       # implicit signed/unsigned conversions
        -Wold-style-cast        # C casts hide what a cast does
        -Wcast-align            # casts that raise the required alignment
        -Wnon-virtual-dtor      # polymorphic classes without a virtual destructor
        -Woverloaded-virtual    # an overload hiding a virtual function
        -Wnull-dereference      # paths the optimizer proves dereference null
        -Wdouble-promotion      # float silently widened to double
        -Wformat=2              # printf-style format strings checked strictly
        -Wimplicit-fallthrough  # a switch case falling into the next without a mark
        -Wmisleading-indentation # indentation that lies about the block structure
    )
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(quorvane_warnings INTERFACE
            -Wduplicated-cond     # the same condition twice in an if/else-if chain
            -Wduplicated-branches # if and else doing the same
            -Wlogical-op          # suspicious uses of logical operators
        )
    endif()
    if(QUORVANE_WERROR)
        target_compile_options(quorvane_warnings INTERFACE -Werror)
    endif()
endif()
