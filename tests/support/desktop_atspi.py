# AT-SPI helper for the running-program checks of the editor. Usage: desktop_atspi.py names |
# find NAME | findrole ROLE | findin CONTAINER NAME [ROLE] | checked NAME | wait NAME-PREFIX SECONDS | match REGEX SECONDS | gone NAME SECONDS
# "find" prints the screen centre "x y" of the first showing element called NAME; "wait" waits until
# a showing element's name starts with the prefix and prints that name; "match" does so for a name
# the regular expression matches from its start; "gone" waits until no showing element is called NAME;
# "findrole" prints the centre of the first showing element of that role; "checked" exits 0 when the
# element called NAME is checked; "holds TEXT" exits 0 when a showing text field holds exactly TEXT.
#   findin CONTAINER NAME|* [ROLE]  prints the centre of the first showing element called NAME (any
#   name for *), of that role when one is given, inside the first showing element called CONTAINER
#   (a dialog over the window, whose names repeat the window's).
#   popup OPENER BUTTON-REGEX RESULT-REGEX SECONDS  clicks OPENER, then in the popup it opens the
#   button the first expression matches, and prints the first name the second one matches. Qt keeps
#   popup windows out of the application's children, so the popup is followed through its events.
import re, subprocess, sys, time
import gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi

def find_app():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        # An application that left the bus or does not answer is passed over, not a failure.
        try:
            a = desktop.get_child_at_index(i)
            if a and a.get_name() in ("vorlane", "vorlane-editor-window"):
                return a
        except Exception:
            continue
    return None

def app():
    a = find_app()
    if a is None:
        raise SystemExit('no vorlane on the bus')
    return a

def walk(node, out):
    try:
        name = node.get_name() or ''
        role = node.get_role_name()
        showing = node.get_state_set().contains(Atspi.StateType.SHOWING)
    except Exception:
        return out
    out.append((role, name, showing, node))
    if not showing and role != 'application':
        return out   # nothing under a hidden element shows
    for i in range(node.get_child_count()):
        c = node.get_child_at_index(i)
        if c: walk(c, out)
    return out

def centre(node):
    e = node.get_extents(Atspi.CoordType.SCREEN)
    return e.x + e.width // 2, e.y + e.height // 2

def click(node):
    from program_check import pointer_to
    pointer_to(*centre(node))
    subprocess.run(['xdotool', 'click', '1'], check=True)

def popup(opener, button, result, seconds):
    from gi.repository import GLib
    events = []
    listener = Atspi.EventListener.new(lambda event: events.append(event.source))
    for kind in ('object:state-changed:showing', 'object:property-change:accessible-name'):
        listener.register(kind)
    for role, name, showing, node in walk(app(), []):
        if showing and name == opener:
            click(node); break
    else:
        sys.exit('not found: ' + opener)
    pressed = False
    context = GLib.MainContext.default()
    end = time.time() + seconds
    while time.time() < end:
        while context.iteration(False):
            pass
        while events:
            source = events.pop(0)
            try:
                name = source.get_name() or ''
                role = source.get_role_name()
            except Exception:
                continue
            if not pressed and role == 'push button' and re.match(button, name):
                click(source); pressed = True
            elif pressed and re.match(result, name):
                print(name); sys.exit(0)
        time.sleep(0.05)
    sys.exit('timed out: ' + ('no button ' + button if not pressed else 'no line ' + result))

cmd = sys.argv[1]
if cmd == 'popup':
    popup(sys.argv[2], sys.argv[3], sys.argv[4], float(sys.argv[5]))
elif cmd == 'names':
    for role, name, showing, _ in walk(app(), []):
        if showing: print('%s "%s"' % (role, name))
elif cmd == 'find':
    for role, name, showing, node in walk(app(), []):
        if showing and name == sys.argv[2]:
            print('%d %d' % centre(node)); sys.exit(0)
    sys.exit('not found: ' + sys.argv[2])
elif cmd == 'findin':
    role_wanted = sys.argv[4] if len(sys.argv) > 4 else None
    for role, name, showing, node in walk(app(), []):
        if showing and name == sys.argv[2]:
            for r, n, shown, inner in walk(node, [])[1:]:
                if shown and sys.argv[3] in ('*', n) and role_wanted in (None, r):
                    print('%d %d' % centre(inner)); sys.exit(0)
            sys.exit('nothing called %s in %s' % (sys.argv[3], sys.argv[2]))
    sys.exit('not found: ' + sys.argv[2])
elif cmd == 'findrole':
    for role, name, showing, node in walk(app(), []):
        if showing and role == sys.argv[2]:
            print('%d %d' % centre(node)); sys.exit(0)
    sys.exit('no showing ' + sys.argv[2])
elif cmd == 'checked':
    for role, name, showing, node in walk(app(), []):
        if showing and name == sys.argv[2]:
            states = node.get_state_set()
            sys.exit(0 if states.contains(Atspi.StateType.CHECKED) or states.contains(Atspi.StateType.PRESSED) else 1)
    sys.exit('not found: ' + sys.argv[2])
elif cmd == 'holds':
    for role, name, showing, node in walk(app(), []):
        if showing and role == 'text':
            try:
                if Atspi.Text.get_text(node, 0, -1) == sys.argv[2]: sys.exit(0)
            except Exception:
                pass
    sys.exit('no field holds: ' + sys.argv[2])
elif cmd in ('wait', 'match', 'gone'):
    wanted = (lambda name: name.startswith(sys.argv[2])) if cmd == 'wait' else \
        (lambda name: re.match(sys.argv[2], name)) if cmd == 'match' else (lambda name: name == sys.argv[2])
    end = time.time() + float(sys.argv[3])
    while time.time() < end:
        # A program just started registers on the bus a moment later: waiting covers that too.
        program = find_app()
        if program is None:
            time.sleep(0.3)
            continue
        found = [name for role, name, showing, _ in walk(program, []) if showing and wanted(name)]
        if cmd == 'gone' and not found:
            sys.exit(0)
        if cmd != 'gone' and found:
            print(found[0]); sys.exit(0)
        time.sleep(0.3)
    sys.exit('timed out waiting for: ' + sys.argv[2])
