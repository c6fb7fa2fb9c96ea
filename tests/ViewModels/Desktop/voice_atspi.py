# AT-SPI helper for the voice checks. Usage: voice_atspi.py names | find NAME | wait NAME-PREFIX SECONDS
#   | findrole ROLE | checked NAME
# "find" prints the screen centre "x y" of the first showing element called NAME; "wait" waits until
# a showing element's name starts with the prefix and prints that name; "findrole" prints the
# centre of the first showing element of that role; "checked" exits 0 when the element called NAME
# is checked.
import sys, time
import gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi

def app():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        a = desktop.get_child_at_index(i)
        if a and a.get_name() in ("vorlane", "vorlane-editor-window"):
            return a
    raise SystemExit('no vorlane on the bus')

def walk(node, out):
    try:
        name = node.get_name() or ''
        role = node.get_role_name()
        showing = node.get_state_set().contains(Atspi.StateType.SHOWING)
    except Exception:
        return out
    out.append((role, name, showing, node))
    for i in range(node.get_child_count()):
        c = node.get_child_at_index(i)
        if c: walk(c, out)
    return out

def centre(node):
    e = node.get_extents(Atspi.CoordType.SCREEN)
    return e.x + e.width // 2, e.y + e.height // 2

cmd = sys.argv[1]
if cmd == 'names':
    for role, name, showing, _ in walk(app(), []):
        if showing: print('%s "%s"' % (role, name))
elif cmd == 'find':
    for role, name, showing, node in walk(app(), []):
        if showing and name == sys.argv[2]:
            print('%d %d' % centre(node)); sys.exit(0)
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
elif cmd == 'wait':
    end = time.time() + float(sys.argv[3])
    while time.time() < end:
        for role, name, showing, _ in walk(app(), []):
            if showing and name.startswith(sys.argv[2]):
                print(name); sys.exit(0)
        time.sleep(0.3)
    sys.exit('timed out waiting for: ' + sys.argv[2])
