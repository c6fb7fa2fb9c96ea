# Pixel probes on screenshots of the editor window's client area (PNG files written by ffmpeg's
# x11grab; read back through the ffmpeg program as PPM). Usage:
#   editor_probe.py edges SHOT           the toolbar's height, the timeline's height and the inspector's
#                                        width, measured between the divider lines: "toolbar N timeline N inspector N"
#   editor_probe.py ruler SHOT X         the ruler's rows under column X: "TOP BOTTOM" (between the first two
#                                        lines in the timeline)
#   editor_probe.py accent SHOT X Y0 Y1  how many rows of Y0..Y1 hold the accent colour within 1 px of X
#   editor_probe.py playhead SHOT Y X0 X1  the columns X0..X1 of row Y in the accent colour ("X X …")
#   editor_probe.py differ A B X Y W H   the mean absolute difference (0-255) of the two pictures in the box
import subprocess
import sys


def load(path):
    data = subprocess.run(['ffmpeg', '-loglevel', 'error', '-i', path, '-f', 'image2pipe', '-c:v', 'ppm', '-'],
                          check=True, capture_output=True).stdout
    magic, size, depth, pixels = data.split(b'\n', 3)
    width, height = map(int, size.split())
    return width, height, pixels


class Picture:
    def __init__(self, path):
        self.width, self.height, self.pixels = load(path)

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])


def is_line(colour):   # the dividers' stroke: a light grey a little darker than the panels around it
    return all(200 <= c <= 232 for c in colour) and max(colour) - min(colour) <= 12


def is_accent(colour):
    r, g, b = colour
    return b - g >= 35 and r < 215 and b > 120


def runs(values):  # [(value, start, length)]
    out = []
    for i, v in enumerate(values):
        if out and out[-1][0] == v:
            out[-1][2] += 1
        else:
            out.append([v, i, 1])
    return out


def edges(picture):
    w, h = picture.width, picture.height
    # The toolbar: in a column through its empty middle, the rows between the line under the menu
    # bar and the divider under the toolbar.
    column = [is_line(picture.at(w // 2, y)) for y in range(0, 200)]
    lines = [start for value, start, length in runs(column) if value]
    toolbar = lines[1] - lines[0] - 1 if len(lines) >= 2 else -1
    below = lines[1] + 1 if len(lines) >= 2 else 100
    # The preview area's colour just under the toolbar, followed along that row to the splitter.
    y = below + 8
    preview = picture.at(w // 2, y)
    x = w // 2
    while x < w and picture.at(x, y) == preview:
        x += 1
    inspector = w - x - 1   # the 1 px handle at x, then the inspector to the window's edge
    # The timeline: in a column of the preview area's right margin, the rows under its divider.
    cx = x - 3
    y = below + 8
    while y < h and picture.at(cx, y) == preview:
        y += 1
    timeline = h - y - 1 if is_line(picture.at(cx, y)) else -1
    return toolbar, timeline, inspector


def ruler(picture, x):
    w, h = picture.width, picture.height
    column = [is_line(picture.at(x, y)) for y in range(h)]
    # Under the timeline's divider (204 px over the foot): the line under the timeline's header, then
    # the one under the ruler.
    lines = [start for value, start, length in runs(column) if value and start > h - 204]
    return lines[0] + 1, lines[1] - 1


def main():
    command, path = sys.argv[1], sys.argv[2]
    if command == 'differ':
        a, b = Picture(path), Picture(sys.argv[3])
        x, y, w, h = map(int, sys.argv[4:8])
        total = sum(abs(p - q) for yy in range(y, y + h) for xx in range(x, x + w) for p, q in zip(a.at(xx, yy), b.at(xx, yy)))
        print('%.2f' % (total / (w * h * 3)))
        return
    picture = Picture(path)
    if command == 'edges':
        print('toolbar %d timeline %d inspector %d' % edges(picture))
    elif command == 'ruler':
        print('%d %d' % ruler(picture, int(sys.argv[3])))
    elif command == 'accent':
        x, y0, y1 = map(int, sys.argv[3:6])
        print(sum(1 for y in range(y0, y1) if any(is_accent(picture.at(xx, y)) for xx in (x - 1, x, x + 1))))
    elif command == 'playhead':
        y, x0, x1 = map(int, sys.argv[3:6])
        print(' '.join(str(x) for x in range(x0, x1) if is_accent(picture.at(x, y))))
    else:
        sys.exit('unknown command ' + command)


main()
