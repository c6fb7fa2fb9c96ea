# Sourced by the voice checks (after program-session.sh, with `here` set to this folder): reading
# the program's accessible elements over AT-SPI and clicking them.
atspi() { /usr/bin/python3 "$here/../../support/desktop_atspi.py" "$@"; }
click() {  # click <accessible name>
    local at
    at=$(atspi find "$1") || fail "no \"$1\" on screen: $(atspi names | tail -40)"
    pointer_to $at
    xdotool click 1
}
clickin() {  # clickin <container> <accessible name or *> [role]: an element of a dialog
    local at
    at=$(atspi findin "$@") || fail "no \"$2\" in \"$1\": $(atspi names | tail -40)"
    pointer_to $at
    xdotool click 1
}
