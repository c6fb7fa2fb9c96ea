# Sourced by the checks of an installed tree, after tests/support/program-session.sh: runs a program
# of that tree with the source tree and the build folder hidden, so that whatever it reads comes from
# the tree it was installed to. Needs: $source and $build (absolute).

# without_trees <command…>: the command in a private mount namespace where empty folders lie over
# the source tree and the build folder (the command replaces this process: its pid is the program's).
without_trees() {
    local covers=("$source")
    case "$build/" in "$source"/*) ;; *) covers+=("$build") ;; esac
    unshare --mount -- sh -c 'for f in "$@"; do [ "$f" = -- ] && break; mount -t tmpfs vorlane-hidden "$f" || exit 97; shift; done
                              shift; exec "$@"' sh "${covers[@]}" -- "$@"
}

# Can this machine hide them? (Root, or a user allowed mount namespaces.)
can_hide_trees() { without_trees true 2>/dev/null; }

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
