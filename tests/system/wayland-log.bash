# SPDX-License-Identifier: MIT
# Sourced, not run, by the Wayland tests that read the program's own protocol log
# (WAYLAND_DEBUG=client):
#   program_buffer LOG
# prints the size of the buffer the program attached last to one of its windows (not to the
# pointer's surface), as "W H": Qt keeps buffers and uses them again, so the last one made is
# not always the one shown.
program_buffer() {
    awk '
        /xdg_wm_base@[0-9]+\.get_xdg_surface\(/ {
            split($0, words, /[(), ]+/)
            for (i = 1; i < length(words); i++) {
                if (words[i] ~ /^wl_surface@/) { window[words[i]] = 1 }
            }
        }
        /wl_shm_pool@[0-9]+\.create_buffer\(new id wl_buffer@/ {
            split($0, words, /[(), ]+/)
            for (i = 1; i < length(words); i++) {
                if (words[i] == "id") { size[words[i + 1]] = words[i + 3] " " words[i + 4] }
            }
        }
        /wl_surface@[0-9]+\.attach\(wl_buffer@/ {
            split($0, words, /[(), ]+/)
            for (i = 1; i < length(words); i++) {
                if (words[i] ~ /\.attach$/) {
                    surface = words[i]
                    sub(/\.attach$/, "", surface)
                    if (surface in window) { last = size[words[i + 1]] }
                }
            }
        }
        END { print last }' "$1"
}

# How many configures the program has applied, and the last one as Qt's log gives it ("QSize(W,
# H) QFlags<Qt::WindowState>(...)"), from its log with qt.qpa.wayland.debug on.
#   program_configures LOG
#   program_last_configure LOG
program_configures() {
    grep -c 'Applied pending xdg_toplevel configure event: ' "$1" || true
}
program_last_configure() {
    sed -n 's/.*Applied pending xdg_toplevel configure event: //p' "$1" | tail -n 1
}
