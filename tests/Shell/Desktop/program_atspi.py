# Small AT-SPI and X helper for the running-program checks. Usage: program_atspi.py menus | names |
# close <window id> | press <button name> | centre <name or *> [role] (prints its centre on the screen: "x y")
# | extents <name or *> [role] ("x y width height" on the screen) | holds <text> (whether a showing text
# field holds exactly that text) | fill <text> (puts the text into the focused text field)
import sys, time
import gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi

def app():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        a = desktop.get_child_at_index(i)
        if a and a.get_name() in ('vorlane',):
            return a
    names = [desktop.get_child_at_index(i).get_name() for i in range(desktop.get_child_count())]
    raise SystemExit('no vorlane on the bus: %s' % names)

def walk(node, depth=0, out=None):
    if out is None: out = []
    try:
        role = node.get_role_name(); name = node.get_name()
    except Exception:
        return out
    out.append((depth, role, name, node))
    for i in range(node.get_child_count()):
        c = node.get_child_at_index(i)
        if c: walk(c, depth + 1, out)
    return out

def enabled(node):
    return node.get_state_set().contains(Atspi.StateType.ENABLED)

cmd = sys.argv[1]
if cmd == 'menus':
    for depth, role, name, node in walk(app()):
        if role in ('menu bar', 'menu', 'menu item'):
            print('%s%s "%s"%s' % ('  ' * depth, role, name, '' if enabled(node) else ' (disabled)'))
elif cmd == 'names':
    for depth, role, name, node in walk(app()):
        print('%s%s "%s"' % ('  ' * depth, role, name))
elif cmd in ('press', 'centre', 'extents'):
    # The first showing element of that name: a button's own action, or where to click it.
    for depth, role, name, node in walk(app()):
        if sys.argv[2] not in (name, '*') or not node.get_state_set().contains(Atspi.StateType.SHOWING):
            continue
        if len(sys.argv) > 3 and role != sys.argv[3]:
            continue
        if cmd == 'press':
            Atspi.Action.do_action(node, 0)
        elif cmd == 'extents':
            box = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
            print('%d %d %d %d' % (box.x, box.y, box.width, box.height))
        else:
            box = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
            print('%d %d' % (box.x + box.width // 2, box.y + box.height // 2))
        break
    else:
        raise SystemExit('nothing named "%s"' % sys.argv[2])
elif cmd == 'holds':
    for depth, role, name, node in walk(app()):
        if role == 'text' and node.get_state_set().contains(Atspi.StateType.SHOWING):
            try:
                if Atspi.Text.get_text(node, 0, -1) == sys.argv[2]: sys.exit(0)
            except Exception:
                pass
    sys.exit('no field holds: ' + sys.argv[2])
elif cmd == 'fill':
    for depth, role, name, node in walk(app()):
        states = node.get_state_set()
        if role == 'text' and states.contains(Atspi.StateType.SHOWING) and states.contains(Atspi.StateType.FOCUSED):
            sys.exit(0 if Atspi.EditableText.set_text_contents(node, sys.argv[2]) else 'the field refused the text')
    sys.exit('no focused text field')
elif cmd == 'close':
    # What a window manager's close button does: a WM_DELETE_WINDOW client message.
    import ctypes, ctypes.util
    x = ctypes.cdll.LoadLibrary(ctypes.util.find_library('X11'))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    dpy = x.XOpenDisplay(None)
    wid = int(sys.argv[2])
    class ClientMessage(ctypes.Structure):
        _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                    ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),
                    ('format', ctypes.c_int), ('data', ctypes.c_long * 5)]
    class Event(ctypes.Union):
        _fields_ = [('xclient', ClientMessage), ('pad', ctypes.c_long * 24)]
    ev = Event()
    ev.xclient.type = 33  # ClientMessage
    ev.xclient.window = wid
    ev.xclient.message_type = x.XInternAtom(dpy, b'WM_PROTOCOLS', 0)
    ev.xclient.format = 32
    ev.xclient.data[0] = x.XInternAtom(dpy, b'WM_DELETE_WINDOW', 0)
    ev.xclient.data[1] = 0  # CurrentTime
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XSendEvent(dpy, wid, 0, 0, ctypes.byref(ev))
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XFlush(dpy)
else:
    sys.exit('unknown command: ' + cmd)
