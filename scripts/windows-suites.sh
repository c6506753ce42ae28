# The test suites of a Windows build, run under wine; sourced by
# scripts/windows.
#
#   windows_suites BUILD_DIR
#
# BUILD_DIR is a Windows build folder configured with the tests (as
# scripts/windows's build stage leaves it). The demo data that the catalogue
# tool's tests read is written by tpms-demo-data built for this machine, in
# BUILD_DIR/host-tools (HOST_BUILD_DIR names a Linux build folder to take it
# from instead). Then every test executable is built, and CTest runs them all
# under wine (cmake/wine-run); the wine server of the build's prefix is
# stopped afterwards. Returns CTest's status. JOBS sets the parallelism of the
# builds (default: all cores); TEST_TIMEOUT the limit of a test that sets none
# of its own, in seconds (default 1200: wine on a loaded machine is slow).
windows_suites() {
    local build=${1:?usage: windows_suites BUILD_DIR}
    local root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    local jobs=${JOBS:-$(nproc)}
    [ -f "$build/CMakeCache.txt" ] || {
        echo "windows-suites: $build is no configured build folder" >&2
        return 2
    }

    # tpms-demo-data for this machine: the programs' libraries only.
    local host=${HOST_BUILD_DIR:-$build/host-tools}
    if [ ! -f "$host/CMakeCache.txt" ]; then
        local gen=()
        command -v ninja >/dev/null && gen=(-G Ninja)
        cmake -S "$root" -B "$host" "${gen[@]}" -DCMAKE_BUILD_TYPE=Release \
            -DTPMS_BUILD_TESTS=OFF -DTPMS_BUILD_BENCH=OFF >/dev/null || return
    fi
    cmake --build "$host" --parallel "$jobs" --target tpms-demo-data || return
    local demo_data
    demo_data=$(cd "$host" && find . -name tpms-demo-data -type f -perm -u+x | head -1)
    [ -n "$demo_data" ] || {
        echo "windows-suites: no tpms-demo-data in $host" >&2
        return 1
    }
    cmake "$build" -DTPMS_HOST_DEMO_DATA="$host/${demo_data#./}" >/dev/null || return

    local status=0
    cmake --build "$build" --parallel "$jobs" --target tpms_tests || return
    ctest --test-dir "$build" --output-on-failure --timeout "${TEST_TIMEOUT:-1200}" \
        -E '^burnix_start_test$' || status=$?
    # The start test runs the real Burnix.exe a dozen times. Wine now and then
    # leaves one of them unable to end, a kill included (the process sits in its
    # exit); a run that meets that is run again, up to three times in all.
    ctest --test-dir "$build" --output-on-failure --timeout "${TEST_TIMEOUT:-1200}" \
        -R '^burnix_start_test$' --repeat until-pass:3 || status=$?

    local wineserver
    wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
    WINEPREFIX=$build/wineprefix "$wineserver" -k 2>/dev/null || true
    WINEPREFIX=$build/wineprefix timeout 60 "$wineserver" -w 2>/dev/null || true
    return "$status"
}
