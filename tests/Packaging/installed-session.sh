# Sourced by the checks of an installed tree, with their arguments <build folder> <source tree>
# <folder for what they leave to look at> (as $build, $source, $out), and with $here set to their
# folder: the private session of tests/support/program-session.sh, and programs of the installed tree
# run with the source tree and the build folder hidden, so that whatever they read comes from the
# tree they were installed to. Ends the check as skipped without the test desktop or a mount namespace.
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
out=$3
mkdir -p "$out"
[ -n "${DISPLAY:-}" ] || { echo "needs the test desktop (scripts/test-services.sh)"; exit 77; }
# shellcheck source=../support/program-session.sh
source "$here/../support/program-session.sh"

# without_trees <command…>: the command in a private mount namespace where empty folders lie over
# the source tree and the build folder (the command replaces this process: its pid is the program's).
without_trees() {
    local covers=("$source")
    case "$build/" in "$source"/*) ;; *) covers+=("$build") ;; esac
    unshare --mount -- sh -c 'for f in "$@"; do [ "$f" = -- ] && break; mount -t tmpfs vorlane-hidden "$f" || exit 97; shift; done
                              shift; exec "$@"' sh "${covers[@]}" -- "$@"
}

# Root, or a user allowed mount namespaces, can hide them.
without_trees true 2>/dev/null || { echo "cannot make a mount namespace here (not root?)"; exit 77; }

# start_installed <log> <program> [args…]: starts the program with the trees hidden; sets $pid and
# $wid (its window "Tessary").
start_installed() {
    local log=$1
    shift
    without_trees "$@" >"$log" 2>&1 &
    pid=$!
    pids+=("$pid")
    wid=$(find_window '^Tessary$' 40) || fail "no window Tessary: $(tail -20 "$log")"
}
