"""Where the three squares lie at a given time, for probing screenshots of the real
program whose clock cannot be pinned: a pixel is judged only where the answer is the
same over the whole span of times the screenshot may have been taken at."""

import math

AXES = ((0, 1, 0), (1, 0, 0), (0, 0, 1))


def rotation(degrees, x, y, z):
    """The matrix glRotatef builds, axis normalised."""
    length = math.sqrt(x * x + y * y + z * z)
    x, y, z = x / length, y / length, z / length
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    k = 1 - c
    return ((x * x * k + c, x * y * k - z * s, x * z * k + y * s),
            (y * x * k + z * s, y * y * k + c, y * z * k - x * s),
            (x * z * k - y * s, y * z * k + x * s, z * z * k + c))


def multiply(a, b):
    return tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)) for i in range(3))


def squares_at(milliseconds):
    turn = rotation(milliseconds / 60.0, 1, 1, 1)
    return [multiply(turn, rotation(90, *axis)) for axis in AXES]


def covered(squares, scene_x, scene_y):
    """True when any square covers the scene point."""
    for m in squares:
        det = m[0][0] * m[1][1] - m[0][1] * m[1][0]
        if abs(det) < 1e-9:
            continue
        u = (scene_x * m[1][1] - m[0][1] * scene_y) / det
        v = (m[0][0] * scene_y - m[1][0] * scene_x) / det
        if abs(u) <= 1 and abs(v) <= 1:
            return True
    return False


def judgements(width, height, earliest_ms, latest_ms, grid=24, margin=3):
    """(x, y, is_covered) for grid pixels of a width x height client area, y counted from
    the top, where coverage is the same at every time in the span and a few pixels around."""
    half_x, half_y = (1.0, height / width) if width < height else (width / height, 1.0)
    steps = max(2, int((latest_ms - earliest_ms) / 20) + 1)  # about a third of a degree apart
    times = [earliest_ms + (latest_ms - earliest_ms) * i / (steps - 1) for i in range(steps)]
    frames = [squares_at(t) for t in times]
    result = []
    for gy in range(grid):
        for gx in range(grid):
            x, y = (2 * gx + 1) * width // (2 * grid), (2 * gy + 1) * height // (2 * grid)
            seen = set()
            for squares in frames:
                for dx in (-margin, 0, margin):
                    for dy in (-margin, 0, margin):
                        sx = -half_x + 2 * half_x * (x + dx + 0.5) / width
                        sy = half_y - 2 * half_y * (y + dy + 0.5) / height
                        seen.add(covered(squares, sx, sy))
            if len(seen) == 1:
                result.append((x, y, seen.pop()))
    return result
