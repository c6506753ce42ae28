# shellcheck shell=bash
# The parts of the programs' folder, as both installers take them
# (scripts/install on Linux, scripts/windows-installer for Windows):
#
#   program  the executables, libraries, plugins and Qt's translations:
#            replaced by every install and update
#   shipped  the files the programs ship that a shop may change (the language
#            files, the welcome page, the pictures: the project's assets):
#            replaced unless the shop changed them
#   demo     everything else: the demo catalogue, firmware and settings, which
#            go in only on a first install and are the shop's from then on
#
# Sourced; needs `root`, the source tree.

# Folders of the bundle that belong to the programs rather than to the shop.
bundle_program_folders=(plugins translations)

# bundle_part BUNDLE PATH: the part of PATH (relative to BUNDLE).
bundle_part() {
    local bundle=$1 path=$2 folder
    for folder in "${bundle_program_folders[@]}"; do
        case "$path" in "$folder"/*) echo program && return ;; esac
    done
    case "$path" in
        */* | *.ini) echo demo ;;
        *.dll | *.exe | qt.conf) echo program ;;
        *)
            if [ -f "$root/assets/$path" ]; then
                echo shipped
            elif [ -x "$bundle/$path" ]; then
                echo program
            else
                echo demo
            fi
            ;;
    esac
}

# bundle_files BUNDLE: its files, relative and NUL-separated in a fixed order,
# less what running the programs there left behind (the catalogue database,
# the journal or an export, a lock, a hidden file, a lock or port link).
bundle_files() {
    (cd "$1" && find . -type f ! -name '.*' \
        ! \( -path './*.csv' ! -path './*/*' \) ! -path './Carvio.tpms*' ! -path './*.lock' \
        -printf '%P\0' | LC_ALL=C sort -z)
}
