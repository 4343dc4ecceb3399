#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz harnesses: well-formed and damaged shapefiles and
dBASE tables, built byte by byte.

corpus/shapefile/ holds bundles for the shapefile harness: three little-endian 32-bit sizes
(.shp, .shx, .dbf), then the three files; a size with its top bit set marks the file as
absent. corpus/native/ holds a byte of document options and one of coordinate-system options
(see fuzz/NativeHarness.cpp), then a bundle, for a selection of the shapefile seeds and records only the native document reads. corpus/dbf/ holds plain .dbf files, corpus/fixeddecimal/ runs of little-endian
doubles for the coordinate formatter, corpus/regions/ the descriptions of shapefiles that
fuzz/RegionsHarness.cpp writes and converts, corpus/map/ four bytes of map options (see
fuzz/MapHarness.cpp) and a bundle with a table of every kind of field. Every file this script writes is overwritten on
the next run; files of other names (found-* and regress-*, kept from fuzzing) are left alone.

Usage: fuzz/make-corpus.py [corpus folder]   (default: corpus/ beside this script)
"""

import math
import os
import struct
import sys

ABSENT = 0x80000000

NULL, POINT, ARC, POLYGON, MULTIPOINT = 0, 1, 3, 5, 8
POINTZ, ARCZ, POLYGONZ, ARCM, MULTIPATCH = 11, 13, 15, 23, 31
TRIANGLE_STRIP = 0


# --- shapefile pieces -------------------------------------------------------------------

def bounds_of(points):
    if not points:
        return (0.0, 0.0, 0.0, 0.0)
    finite = [p for p in points if all(math.isfinite(v) for v in p)] or points
    xs = [p[0] for p in finite]
    ys = [p[1] for p in finite]
    return (min(xs), min(ys), max(xs), max(ys))


def file_header(shape_type, length_bytes, bbox=(0.0, 0.0, 0.0, 0.0), code=9994, version=1000):
    return (struct.pack(">7i", code, 0, 0, 0, 0, 0, length_bytes // 2) +
            struct.pack("<2i", version, shape_type) +
            struct.pack("<8d", *bbox, 0.0, 0.0, 0.0, 0.0))


def multipart(shape_type, starts, points, num_parts=None, num_points=None, bbox=None):
    """Content of an arc or polygon record; the counts may be made to lie."""
    num_parts = len(starts) if num_parts is None else num_parts
    num_points = len(points) if num_points is None else num_points
    out = struct.pack("<i", shape_type)
    out += struct.pack("<4d", *(bbox or bounds_of(points)))
    out += struct.pack("<2i", num_parts, num_points)
    out += struct.pack("<%di" % len(starts), *starts)
    for x, y in points:
        out += struct.pack("<2d", x, y)
    return out


def point(x, y, shape_type=POINT):
    return struct.pack("<i2d", shape_type, x, y)


def null_shape():
    return struct.pack("<i", NULL)


def multipoint(points):
    out = struct.pack("<i4di", MULTIPOINT, *bounds_of(points), len(points))
    for x, y in points:
        out += struct.pack("<2d", x, y)
    return out


def arc_z(points):
    """A PolyLineZ record of one part, z and m all zero."""
    out = multipart(ARCZ, [0], points)
    out += struct.pack("<2d", 0.0, 0.0) + struct.pack("<%dd" % len(points), *[0.0] * len(points))
    out += struct.pack("<2d", 0.0, 0.0) + struct.pack("<%dd" % len(points), *[0.0] * len(points))
    return out


def line(n, x0=0.0, y0=0.0):
    return [(x0 + i * 1.5, y0 - i * 0.25) for i in range(n)]


def ring(x0, y0, size):
    return [(x0, y0), (x0, y0 + size), (x0 + size, y0 + size), (x0 + size, y0), (x0, y0)]


class Shapefile:
    """A .shp and its .shx built from record contents, with hooks to make them lie."""

    def __init__(self, shape_type, contents, bbox=None):
        self.shape_type = shape_type
        self.contents = list(contents)
        self.bbox = bbox or (0.0, 0.0, 10.0, 10.0)

    def build(self, record_lengths=None, index=None, shp_length=None, shx_length=None,
              shx_type=None, shx_code=9994):
        """record_lengths: words written into each record header (default the true length).
        index: (offset words, length words) per record (default the true ones)."""
        body = b""
        true_index = []
        for i, content in enumerate(self.contents):
            words = len(content) // 2
            offset = (100 + len(body)) // 2
            true_index.append((offset, words))
            stated = words if record_lengths is None else record_lengths[i]
            body += struct.pack(">2i", i + 1, stated) + content
        entries = true_index if index is None else index
        shp_bytes = 100 + len(body) if shp_length is None else shp_length
        shp = file_header(self.shape_type, shp_bytes, self.bbox) + body
        shx_body = b"".join(struct.pack(">2i", o, w) for o, w in entries)
        shx_bytes = 100 + len(shx_body) if shx_length is None else shx_length
        shx_kind = self.shape_type if shx_type is None else shx_type
        shx = file_header(shx_kind, shx_bytes, self.bbox, code=shx_code) + shx_body
        return shp, shx, true_index


# --- dBASE pieces -----------------------------------------------------------------------

def dbf(fields, records, deleted=(), count=None, header_length=None, record_length=None,
        version=0x03, terminator=b"\r", eof=b"\x1a", raw_records=None):
    """fields: (name bytes, type letter, width, decimals); records: lists of byte values."""
    true_record_length = 1 + sum(f[2] for f in fields)
    descriptors = b""
    for name, kind, width, decimals in fields:
        descriptors += (name[:11].ljust(11, b"\0") + kind + b"\0" * 4 +
                        bytes([width & 0xFF, decimals & 0xFF]) + b"\0" * 14)
    header = struct.pack("<B3BIHH20x", version, 124, 5, 17,
                         len(records) if count is None else count,
                         (32 + len(descriptors) + len(terminator)) if header_length is None
                         else header_length,
                         true_record_length if record_length is None else record_length)
    body = b""
    if raw_records is not None:
        body = raw_records
    else:
        for i, values in enumerate(records):
            body += b"*" if i in deleted else b" "
            for (name, kind, width, decimals), value in zip(fields, values):
                if kind in (b"N", b"F"):
                    body += value[:width].rjust(width, b" ")
                else:
                    body += value[:width].ljust(width, b" ")
    return header + descriptors + terminator + body + eof


def id_table(n):
    return dbf([(b"ID", b"N", 6, 0)], [[str(i).encode()] for i in range(n)])


# --- bundles ----------------------------------------------------------------------------

def bundle(shp, shx=None, dbf_bytes=None, declared=None):
    """declared: sizes to write into the header in place of the true ones."""
    parts = [shp, shx, dbf_bytes]
    sizes = [ABSENT if p is None else len(p) for p in parts]
    if declared is not None:
        sizes = declared
    return struct.pack("<3I", *sizes) + b"".join(p or b"" for p in parts)


SHAPEFILE_SEEDS = {}
NATIVE_SEEDS = {}
DBF_SEEDS = {}
FIXED_DECIMAL_SEEDS = {}
REGIONS_SEEDS = {}
MAP_SEEDS = {}


def shapefile_seed(name, shp, shx, dbf_bytes=None, **kwargs):
    SHAPEFILE_SEEDS[name] = bundle(shp, shx, dbf_bytes, **kwargs)


def three_lines():
    return Shapefile(ARC, [
        multipart(ARC, [0], line(3)),
        multipart(ARC, [0, 2, 5], line(8, 10.0, 5.0)),
        multipart(ARC, [0], line(2, -180.0, 90.0)),
    ])


def add_well_formed():
    shp, shx, _ = three_lines().build()
    shapefile_seed("ok-lines", shp, shx, id_table(3))
    shapefile_seed("ok-lines-without-dbf", shp, shx)
    shapefile_seed("ok-lines-garbage-dbf", shp, shx, b"not a table at all")
    shapefile_seed("ok-lines-short-dbf", shp, shx, id_table(1))
    polygons = Shapefile(POLYGON, [
        multipart(POLYGON, [0, 5], ring(0, 0, 10) + list(reversed(ring(2, 2, 3)))),
        multipart(POLYGON, [0], ring(20, 20, 1)),
    ])
    shp, shx, _ = polygons.build()
    shapefile_seed("ok-polygons", shp, shx, id_table(2))
    points = Shapefile(POINT, [point(1.0, 2.0), point(-3.5, 4.25), null_shape()])
    shp, shx, _ = points.build()
    shapefile_seed("ok-points", shp, shx, id_table(3))
    shp, shx, _ = Shapefile(ARC, []).build()
    shapefile_seed("ok-no-records", shp, shx, id_table(0))
    shp, shx, _ = Shapefile(ARC, [null_shape(), multipart(ARC, [0], line(2)), null_shape()]).build()
    shapefile_seed("ok-null-shapes", shp, shx, id_table(3))
    shp, shx, _ = Shapefile(ARC, [multipart(ARC, [0], [])]).build()
    shapefile_seed("ok-part-without-points", shp, shx)


def add_truncations():
    shp, shx, index = three_lines().build()
    second = index[1][0] * 2
    for name, cut in [("shp-empty", 0), ("shp-cut-in-header", 50), ("shp-header-only", 100),
                      ("shp-cut-in-record-header", 104), ("shp-cut-in-record", 130),
                      ("shp-cut-in-parts", second + 8 + 44 + 6),
                      ("shp-cut-in-points", second + 8 + 56 + 40), ("shp-cut-last-byte", -1)]:
        shapefile_seed(name, shp[:cut], shx)
    for name, cut in [("shx-empty", 0), ("shx-cut-in-header", 60), ("shx-header-only", 100),
                      ("shx-cut-in-entry", 100 + 8 + 3), ("shx-cut-last-byte", -1)]:
        shapefile_seed(name, shp, shx[:cut])
    shapefile_seed("shx-missing", shp, None)
    shapefile_seed("bundle-sizes-past-end", shp, shx, declared=[len(shp), 0x7FFFFFFF, 0x7FFFFFFF])
    SHAPEFILE_SEEDS["bundle-too-short"] = shp[:9]


def add_lying_index():
    lines = three_lines()
    shp, shx, index = lines.build()
    (o0, w0), (o1, w1), (o2, w2) = index
    cases = {
        "offset-past-end": [(o0, w0), (len(shp) // 2 + 100, w1), (o2, w2)],
        "offset-far-past-end": [(o0, w0), (0x7FFFFFF0, w1), (o2, w2)],
        "offset-negative": [(o0, w0), (-8, w1), (o2, w2)],
        "offset-zero": [(0, w0), (o1, w1), (o2, w2)],
        "offset-into-header": [(o0, w0), (10, w1), (o2, w2)],
        "offset-last-word-of-header": [(49, w0), (o1, w1), (o2, w2)],
        "offset-mid-record": [(o0, w0), (o1 + 7, w1), (o2, w2)],
        "offset-odd-overlap": [(o0, w0), (o0 + 2, w1), (o2, w2)],
        "offset-record-ends-past-file": [(o0, w0), (o1, w1), (len(shp) // 2 - 4, w2)],
        "length-zero": [(o0, 0), (o1, w1), (o2, w2)],
        "length-too-small": [(o0, w0), (o1, 4), (o2, w2)],
        "length-two-words": [(o0, w0), (o1, 2), (o2, w2)],
        "length-negative": [(o0, w0), (o1, -1), (o2, w2)],
        "length-huge": [(o0, w0), (o1, 0x7FFFFFFF), (o2, w2)],
        "length-off-by-one-under": [(o0, w0), (o1, w1 - 1), (o2, w2)],
        "length-off-by-one-over": [(o0, w0), (o1, w1 + 1), (o2, w2)],
        "length-off-by-three-under": [(o0, w0), (o1, w1 - 3), (o2, w2)],
        "length-off-by-three-over": [(o0, w0), (o1, w1 + 3), (o2, w2 + 3)],
        "length-past-end-of-file": [(o0, w0), (o1, w1), (o2, w2 + 1000)],
        "entries-reversed": [(o2, w2), (o1, w1), (o0, w0)],
        "entries-repeated": [(o0, w0), (o0, w0), (o0, w0)],
    }
    for name, entries in cases.items():
        shp2, shx2, _ = lines.build(index=entries)
        shapefile_seed("shx-" + name, shp2, shx2)
    # The record headers in the .shp disagree with the index.
    true_words = [w0, w1, w2]
    for name, lengths in {"zero": [0, 0, 0], "small": [2, 2, 2], "huge": [0x7FFFFFFF] * 3,
                          "negative": [-4] * 3,
                          "off-by-two": [w + 2 for w in true_words]}.items():
        shp2, shx2, _ = lines.build(record_lengths=lengths)
        shapefile_seed("shp-record-length-" + name, shp2, shx2)
    # More index entries than records, and file lengths in the headers that lie.
    extra = index + [(o2 + w2 + 4, 20), (o2 + w2 + 30, 20)]
    shp2, shx2, _ = lines.build(index=extra)
    shapefile_seed("shx-more-entries-than-records", shp2, shx2)
    for name, kwargs in {"shx-length-zero": {"shx_length": 0},
                         "shx-length-odd": {"shx_length": 100 + 8 * 3 + 4},
                         "shx-length-huge": {"shx_length": 0x7FFFFFF0},
                         "shx-length-below-header": {"shx_length": 40},
                         "shx-length-negative": {"shx_length": -200},
                         "shp-length-zero": {"shp_length": 0},
                         "shp-length-huge": {"shp_length": 0x7FFFFFF0},
                         "shx-bad-magic": {"shx_code": 1234},
                         "shx-other-shape-type": {"shx_type": POLYGON}}.items():
        shp2, shx2, _ = lines.build(**kwargs)
        shapefile_seed(name, shp2, shx2)
    # A record's own header bounds an overstated index length wherever the file holds that
    # header, whatever file length the .shp header states.
    for name, stated in {"zero": 0, "header-only": 100, "short": 100 + (o1 * 2 - 100) // 2}.items():
        shp2, shx2, _ = lines.build(index=[(o0, w0 + 40), (o1, w1 + 3), (o2, w2 + 1000)],
                                    shp_length=stated)
        shapefile_seed("shp-length-%s-index-overstated" % name, shp2, shx2)


def add_lying_counts():
    pts = line(6)
    cases = {
        "parts-huge": multipart(ARC, [0], pts, num_parts=0x7FFFFFFF),
        "parts-million": multipart(ARC, [0], pts, num_parts=1000000),
        "parts-negative": multipart(ARC, [0], pts, num_parts=-1),
        "parts-zero-with-points": multipart(ARC, [], pts, num_parts=0),
        "parts-more-than-points": multipart(ARC, list(range(8)), pts[:3]),
        "points-huge": multipart(ARC, [0], pts, num_points=0x7FFFFFFF),
        "points-negative": multipart(ARC, [0], pts, num_points=-5),
        "points-zero-with-parts": multipart(ARC, [0, 0], [], num_points=0),
        "points-one-more": multipart(ARC, [0], pts, num_points=7),
        "points-one-fewer": multipart(ARC, [0], pts, num_points=5),
        "counts-both-huge": multipart(ARC, [0], pts, num_parts=0x40000000, num_points=0x40000000),
        "starts-decreasing": multipart(ARC, [0, 4, 2], pts),
        "starts-beyond-vertices": multipart(ARC, [0, 3, 60], pts),
        "starts-far-beyond": multipart(ARC, [0, 0x7FFFFFFF], pts),
        "starts-negative": multipart(ARC, [0, -3], pts),
        "starts-first-not-zero": multipart(ARC, [2, 4], pts),
        "starts-first-negative": multipart(ARC, [-1], pts),
        "starts-only-one-at-end": multipart(ARC, [6], pts),
        "starts-all-equal": multipart(ARC, [3, 3, 3], pts),
        "starts-last-at-end": multipart(ARC, [0, 6], pts),
    }
    for name, content in cases.items():
        good = multipart(ARC, [0], line(2))
        shp, shx, _ = Shapefile(ARC, [good, content, good]).build()
        shapefile_seed("record-" + name, shp, shx, id_table(3))
    polygon = multipart(POLYGON, [0, 5, 3], ring(0, 0, 4) + ring(1, 1, 1))
    shp, shx, _ = Shapefile(POLYGON, [polygon]).build()
    shapefile_seed("record-polygon-starts-out-of-order", shp, shx)


def add_foreign_records():
    good = multipart(ARC, [0], line(3))
    others = {
        "point-in-line-file": point(1.0, 2.0),
        "polygon-in-line-file": multipart(POLYGON, [0], ring(0, 0, 1)),
        "multipoint-in-line-file": multipoint(line(4)),
        "linez-in-line-file": arc_z(line(3)),
        "pointz-in-line-file": struct.pack("<i4d", POINTZ, 1.0, 2.0, 3.0, 4.0),
        "linem-type-in-line-file": multipart(ARCM, [0], line(3)),
        "unknown-type-in-line-file": multipart(77, [0], line(3)),
        "negative-type-in-line-file": multipart(-3, [0], line(3)),
    }
    for name, content in others.items():
        shp, shx, _ = Shapefile(ARC, [good, content, good]).build()
        shapefile_seed("foreign-" + name, shp, shx)
    shp, shx, _ = Shapefile(POINT, [point(0, 0), multipart(ARC, [0], line(3))]).build()
    shapefile_seed("foreign-line-in-point-file", shp, shx)
    shp, shx, _ = Shapefile(POINT, [struct.pack("<i", POINT) + b"\0" * 4]).build()
    shapefile_seed("foreign-point-record-cut", shp, shx)
    for name, kind in {"multipoint": MULTIPOINT, "linez": ARCZ, "polygonz": POLYGONZ,
                       "linem": ARCM, "null": NULL, "unknown": 31, "negative": -1}.items():
        shp, shx, _ = Shapefile(kind, [good]).build()
        shapefile_seed("file-type-" + name, shp, shx)
    shp, shx, _ = Shapefile(MULTIPOINT, [multipoint(line(3))]).build()
    shapefile_seed("file-multipoint-proper", shp, shx)
    shp, shx, _ = Shapefile(ARCZ, [arc_z(line(3))]).build()
    shapefile_seed("file-linez-proper", shp, shx)


def add_odd_coordinates():
    nan, inf = float("nan"), float("inf")
    neg_nan = struct.unpack("<d", struct.pack("<Q", 0xFFF8000000000001))[0]
    values = {
        "nan": [(nan, 1.0), (2.0, nan)],
        "negative-nan": [(neg_nan, neg_nan), (0.0, 0.0)],
        "infinite": [(inf, -inf), (-inf, inf)],
        "largest": [(1.7976931348623157e308, -1.7976931348623157e308), (-1e308, 1e308)],
        "tiny": [(5e-324, -5e-324), (2.2250738585072014e-308, 1e-310)],
        "negative-zero": [(-0.0, -0.0), (-1e-7, 1e-7)],
        "rounding": [(0.0000005, -0.0000005), (999999.9999995, -0.0000015)],
    }
    for name, pts in values.items():
        shp, shx, _ = Shapefile(ARC, [multipart(ARC, [0], pts, bbox=(nan, inf, -inf, nan))],
                                bbox=(nan, nan, inf, -inf)).build()
        shapefile_seed("coordinates-" + name, shp, shx)
    shp, shx, _ = Shapefile(POINT, [point(nan, inf), point(-inf, 1e308)]).build()
    shapefile_seed("coordinates-odd-points", shp, shx)


def add_work_bounds():
    """Index entries that make many records out of one large record."""
    big = multipart(ARC, [0], line(500))
    shp, shx, index = Shapefile(ARC, [big]).build()
    offset, words = index[0]
    _, shx2, _ = Shapefile(ARC, [big]).build(index=[(offset, words)] * 1500)
    shapefile_seed("work-many-entries-one-record", shp, shx2)
    # The same with a record that shapelib reads whole and then refuses (a part start past
    # its vertices): each entry would read its bytes again.
    damaged = multipart(ARC, [0, 5000], line(1000))
    shp, shx, index = Shapefile(ARC, [damaged]).build()
    _, shx2, _ = Shapefile(ARC, [damaged]).build(index=[index[0]] * 1500)
    shapefile_seed("work-many-entries-one-damaged-record", shp, shx2)
    # Record ranges that overlap part of the one before.
    parts = Shapefile(ARC, [multipart(ARC, [0], line(40)), multipart(ARC, [0], line(40))])
    shp, shx, index = parts.build()
    (o0, w0), (o1, w1) = index
    _, shx2, _ = parts.build(index=[(o0, w0), (o0 + 4, w0), (o1, w1), (o0, w0 + w1 + 4)])
    shapefile_seed("work-overlapping-ranges", shp, shx2)
    # A record whose part count claims many empty parts within its stated length.
    many_parts = multipart(ARC, [0] * 3000, line(2))
    shp, shx, _ = Shapefile(ARC, [many_parts]).build()
    shapefile_seed("work-many-empty-parts", shp, shx)


# --- dBASE seeds ------------------------------------------------------------------------

MIXED_FIELDS = [(b"NAME", b"C", 12, 0), (b"COUNT", b"N", 5, 0), (b"RATE", b"N", 8, 2),
                (b"SHARE", b"F", 10, 3), (b"DAY", b"D", 8, 0), (b"FLAG", b"L", 1, 0)]
MIXED_RECORDS = [
    [b"alpha", b"1", b"1.50", b"0.250", b"20240131", b"T"],
    [b"  beta  ", b"-22", b"-3.25", b"1e3", b"19991231", b"F"],
    [b"", b"", b"", b"", b"", b"?"],
    [b"abc", b"4", b"0.00", b"0.000", b"20000229", b"Y"],
    [b"abc", b"5", b"9.99", b"1.000", b"00000000", b"N"],
]


def multipatch(points):
    """A MultiPatch record of one triangle strip, z ascending, without m."""
    out = struct.pack("<i4d2i", MULTIPATCH, *bounds_of(points), 1, len(points))
    out += struct.pack("<2i", 0, TRIANGLE_STRIP)
    for x, y in points:
        out += struct.pack("<2d", x, y)
    z = [float(i) for i in range(len(points))]
    return out + struct.pack("<2d", 0.0, z[-1]) + struct.pack("<%dd" % len(z), *z)


def polygon_z(points):
    """A PolygonZ record of one ring, z the vertex number, m all zero."""
    n = len(points)
    out = multipart(POLYGONZ, [0], points)
    out += struct.pack("<2d", 0.0, n - 1.0) + struct.pack("<%dd" % n, *map(float, range(n)))
    return out + struct.pack("<2d", 0.0, 0.0) + struct.pack("<%dd" % n, *[0.0] * n)


def named_table(names):
    """A NAME and a VALUE column: names are bytes, escaped and decoded by the document."""
    fields = [(b"NAME", b"C", 12, 0), (b"VALUE", b"N", 8, 2), (b"OK", b"L", 1, 0)]
    rows = [[name, b"%d.5" % i, b"TF?"[i % 3:i % 3 + 1]] for i, name in enumerate(names)]
    return dbf(fields, rows)


# Option bytes of the native seeds: every option alone, then mixtures with the KMZ check.
NATIVE_OPTIONS = [0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x30, 0x40, 0x80,
                  0x47, 0x5F, 0x67, 0x77, 0xC5, 0xF3]
# Coordinate-system bytes: as stored or to WGS 84, with no .prj, WGS 84, UTM 33N or nonsense.
NATIVE_CRS = [0x00, 0x01, 0x02, 0x05, 0x03, 0x04, 0x07, 0x06]
NATIVE_FROM_SHAPEFILE = ("ok-", "foreign-", "file-", "coordinates-", "record-parts-",
                         "record-points-zero", "shp-cut-in-points", "bundle-")


def native_seed(name, options, crs, shp, shx, dbf_bytes=None):
    NATIVE_SEEDS[name] = bytes([options, crs]) + bundle(shp, shx, dbf_bytes)


def add_native_seeds():
    chosen = sorted(n for n in SHAPEFILE_SEEDS if n.startswith(NATIVE_FROM_SHAPEFILE))
    for i, name in enumerate(chosen):
        NATIVE_SEEDS[name] = bytes([NATIVE_OPTIONS[i % len(NATIVE_OPTIONS)],
                                    NATIVE_CRS[i % len(NATIVE_CRS)]]) + SHAPEFILE_SEEDS[name]
    good_line = multipart(ARC, [0], line(3))
    zero_parts = multipart(ARC, [], line(3))
    names = [b"a&b <c>", b"caf\xc3\xa9", b"\xff\xfe\x01", b""]
    shp, shx, _ = Shapefile(ARC, [good_line, zero_parts, good_line]).build()
    native_seed("line-without-parts", 0x47, 0x01, shp, shx, named_table(names[:3]))
    square = multipart(POLYGON, [0], ring(0, 0, 10))
    patch = multipatch([(0, 0), (10, 0), (0, 10), (10, 10)])
    shp, shx, _ = Shapefile(POLYGON, [square, patch, square]).build()
    native_seed("multipatch-in-polygon-file", 0x5F, 0x03, shp, shx, named_table(names[:3]))
    shp, shx, _ = Shapefile(POLYGONZ, [polygon_z(ring(0, 0, 5)), patch,
                                       polygon_z(list(reversed(ring(1, 1, 2))))]).build()
    native_seed("polygonz-with-multipatch", 0x67, 0x00, shp, shx, named_table(names))
    shp, shx, _ = Shapefile(MULTIPOINT, [multipoint(line(3)), point(1.0, 2.0),
                                         null_shape()]).build()
    native_seed("point-in-multipoint-file", 0xC5, 0x05, shp, shx, named_table(names[:3]))
    utm = [(500000.0 + 10 * i, 4649776.0 + 5 * i) for i in range(6)]
    shp, shx, _ = Shapefile(ARC, [multipart(ARC, [0, 3], utm),
                                  multipart(ARC, [0], [(500000.0, 0.0), (1e20, 1e20), (3e5, 1.0)]),
                                  multipart(ARC, [0], utm[:2])]).build()
    native_seed("utm-with-a-point-outside-the-projection", 0x47, 0x05, shp, shx,
                named_table(names[:3]))


# A table of every kind of field for the map seeds: text, whole and decimal numbers, floats,
# dates, logicals and ISO times, with empty values.
MAP_FIELDS = [(b"KIND", b"C", 8, 0), (b"COUNT", b"N", 6, 0), (b"SHARE", b"N", 10, 3),
              (b"RATE", b"F", 12, 4), (b"OPENED", b"D", 8, 0), (b"OK", b"L", 1, 0),
              (b"WHEN", b"C", 25, 0)]
MAP_ROWS = [
    [b"park", b"5", b"0.125", b"1.5", b"20240101", b"T", b"2024-07-15T08:30:00Z"],
    [b"cafe", b"3", b"12.000", b"-2.25", b"19991231", b"F", b"2024-07"],
    [b"", b"", b"", b"", b"", b"?", b""],
    [b"park", b"1", b"7.5", b"1e3", b"00000000", b"Y", b"2024-07-15 08:30+09:00"],
    [b"caf\xc3\xa9", b"4", b"3.25", b"0", b"20000229", b"n", b"1999"],
    [b"school", b"2", b"-4.000", b"100", b"20240101", b"T", b"not a time"],
    [b"park", b"-1", b"0.000", b"7", b"20101010", b"F", b"2010-10-10"],
    [b"road", b"14", b"99.999", b"3.5", b"19700101", b"T", b"2023-01-01T00:00:00.5-03:00"],
    # Stored texts no typed writer makes: a byte that is no digit in a date, text and huge
    # numbers in number fields, times the schema refuses.
    [b"park", b"nan", b"1e70", b"-1.7e308", b"\xe90240101", b"T", b"0000"],
    [b"road", b"7", b"-1e-9", b"1.7e308", b"00000101", b"N", b"2024-07-15T08:30:00+14:30"],
]
# Option bytes of the map seeds (fuzz/MapHarness.cpp): categories, ranges of each method,
# folders, palettes, one colour, time stamps and spans, heights, a .kmz.
MAP_OPTIONS = [
    (0x01, 0x00, 0x00, 0x00), (0x02, 0x00, 0x50, 0x00), (0x03, 0x0D, 0x05, 0x02),
    (0x04, 0x0A, 0x03, 0x03), (0x14, 0x13, 0x00, 0x04), (0x51, 0x40, 0x67, 0x12),
    (0x06, 0x00, 0x02, 0x00), (0x20, 0x80, 0x70, 0x23), (0x05, 0x0F, 0x09, 0x00),
    (0x62, 0x4B, 0x18, 0x13),
]


def map_seed(name, options, shp, shx, dbf_bytes):
    MAP_SEEDS[name] = bytes(options) + bundle(shp, shx, dbf_bytes)


def add_map_seeds():
    points = [point(127.0 + i / 10, 37.5) for i in range(len(MAP_ROWS))]
    shp, shx, _ = Shapefile(POINT, points).build()
    table = dbf(MAP_FIELDS, MAP_ROWS, deleted={6})
    for i, options in enumerate(MAP_OPTIONS):
        map_seed("ok-points-%d" % i, options, shp, shx, table)
    squares = [multipart(POLYGON, [0], ring(i * 10.0, 0, 5)) for i in range(len(MAP_ROWS))]
    shp, shx, _ = Shapefile(POLYGON, squares).build()
    map_seed("ok-areas-ranges", (0x23, 0x0E, 0x00, 0x03), shp, shx, table)
    map_seed("ok-areas-folders", (0x31, 0x09, 0x04, 0x02), shp, shx, table)
    # A table of more rows than the shapefile has records.
    shp, shx, _ = Shapefile(POLYGON, squares[:3]).build()
    map_seed("ok-fewer-records-than-rows", (0x22, 0x0E, 0x00, 0x00), shp, shx, table)
    lines = [multipart(ARC, [0], line(3, i, 0)) for i in range(len(MAP_ROWS))]
    shp, shx, _ = Shapefile(ARC, lines).build()
    map_seed("ok-lines-heights", (0x04, 0x05, 0x00, 0x03), shp, shx, table)


def add_dbf_seeds():
    good = dbf(MIXED_FIELDS, MIXED_RECORDS, deleted={3})
    DBF_SEEDS["ok-mixed-fields"] = good
    DBF_SEEDS["ok-one-record"] = id_table(1)
    DBF_SEEDS["ok-no-records"] = dbf(MIXED_FIELDS, [])
    DBF_SEEDS["ok-eviction-walk"] = dbf([(b"N", b"N", 4, 0)],
                                        [[str(i).encode()] for i in range(1500)])
    DBF_SEEDS["ok-no-eof-marker"] = dbf(MIXED_FIELDS, MIXED_RECORDS, eof=b"")
    DBF_SEEDS["ok-duplicate-field-names"] = dbf([(b"A", b"C", 3, 0), (b"A", b"C", 3, 0)],
                                                [[b"x", b"y"], [b"y", b"x"]])
    DBF_SEEDS["ok-field-name-eleven-chars"] = dbf([(b"ELEVENCHARS", b"C", 4, 0)], [[b"ab"]])
    DBF_SEEDS["ok-visual-foxpro-version"] = dbf(MIXED_FIELDS, MIXED_RECORDS, version=0x30)
    DBF_SEEDS["ok-memo-version"] = dbf(MIXED_FIELDS, MIXED_RECORDS, version=0x8B)

    for name, value in {"zero": 0, "below-header": 31, "header-size": 32, "one-over": 33,
                        "not-multiple": 32 + 32 + 7, "past-end": 4000, "largest": 0xFFFF,
                        "cuts-fields": 32 + 32 * 2}.items():
        DBF_SEEDS["header-length-" + name] = dbf(MIXED_FIELDS, MIXED_RECORDS,
                                                 header_length=value)
    for name, value in {"zero": 0, "one": 1, "below-fields": 20, "above-fields": 60,
                        "past-end": 3000, "largest": 0xFFFF}.items():
        DBF_SEEDS["record-length-" + name] = dbf(MIXED_FIELDS, MIXED_RECORDS,
                                                 record_length=value)
    for name, value in {"zero": 0, "more-than-held": 9, "huge": 0x7FFFFFFF,
                        "negative": 0xFFFFFFFF, "sign-bit": 0x80000000}.items():
        DBF_SEEDS["record-count-" + name] = dbf(MIXED_FIELDS, MIXED_RECORDS, count=value)

    DBF_SEEDS["zero-fields"] = dbf([], [[], [], []])
    DBF_SEEDS["zero-fields-huge-count"] = dbf([], [], count=0x7FFFFFFF, record_length=1)
    DBF_SEEDS["zero-fields-record-length-zero"] = dbf([], [], count=5, record_length=0)
    DBF_SEEDS["no-field-terminator"] = dbf(MIXED_FIELDS, MIXED_RECORDS, terminator=b"")

    binary = [b"\0\0\0", b"\xff\xfe\xfd", b"a\0b", b"\x01\x02\x1b[0m", b"<&]]>\"'",
              bytes(range(0x80, 0x8C)), b"\xc3\x28", b"\t\r\n  "]
    DBF_SEEDS["binary-text-fields"] = dbf([(b"T", b"C", 12, 0), (b"U", b"C", 3, 0)],
                                          [[v, v[:3]] for v in binary])
    DBF_SEEDS["binary-numeric-fields"] = dbf([(b"N", b"N", 6, 2), (b"D", b"D", 8, 0)],
                                             [[b"\xff\x00-.", b"\x00" * 8], [b"abc", b"2024-1-"]])
    DBF_SEEDS["binary-field-names"] = dbf([(b"\xff\x01\x80name", b"C", 4, 0),
                                           (b"", b"C", 4, 0)], [[b"x", b"y"]])
    DBF_SEEDS["binary-field-types"] = dbf([(b"A", b"\0", 4, 0), (b"B", b"\xff", 4, 0),
                                           (b"C", b"M", 10, 0), (b"D", b"?", 2, 0)],
                                          [[b"1", b"2", b"3", b"4"]])
    DBF_SEEDS["binary-record-bytes"] = dbf(MIXED_FIELDS, [], count=5,
                                           raw_records=bytes(range(256)))

    DBF_SEEDS["field-width-zero"] = dbf([(b"Z", b"C", 0, 0), (b"A", b"C", 3, 0)],
                                        [[b"", b"abc"]])
    DBF_SEEDS["field-width-255"] = dbf([(b"W", b"C", 255, 0)], [[b"w" * 255], [b""]])
    DBF_SEEDS["field-decimals-over-width"] = dbf([(b"N", b"N", 3, 9)], [[b"1.5"]])
    DBF_SEEDS["fields-wider-than-record"] = dbf(MIXED_FIELDS, MIXED_RECORDS, record_length=8)
    DBF_SEEDS["many-fields"] = dbf([(b"F%d" % i, b"C", 1, 0) for i in range(600)],
                                   [[b"x"] * 600, [b"y"] * 600])

    for name, cut in {"empty": 0, "one-byte": 1, "cut-in-header": 20, "header-only": 32,
                      "cut-in-fields": 32 + 40, "cut-before-terminator": 32 + 32 * 6,
                      "cut-in-first-record": 32 + 32 * 6 + 1 + 10,
                      "cut-in-last-record": len(good) - 5}.items():
        DBF_SEEDS["truncated-" + name] = good[:cut]


# --- coordinate formatting seeds --------------------------------------------------------

def add_fixed_decimal_seeds():
    def doubles(*values):
        return struct.pack("<%dd" % len(values), *values)

    def bits(*patterns):
        return struct.pack("<%dQ" % len(patterns), *patterns)

    FIXED_DECIMAL_SEEDS["ordinary"] = doubles(0.0, -0.0, 1.0, -1.5, 126.978, 37.5665, 1e-7)
    FIXED_DECIMAL_SEEDS["rounding-halves"] = doubles(0.0000005, 0.0000015, 0.0000025,
                                                     2.5e-7, 999999.9999995, 0.9999995,
                                                     1.0000005, -0.0000005, 9.9999995)
    FIXED_DECIMAL_SEEDS["powers"] = doubles(*[2.0 ** e for e in (52, 53, 63, 64, 65, 100)],
                                            *[10.0 ** e for e in (15, 16, 17, 18, 19, 20, 22)])
    FIXED_DECIMAL_SEEDS["extremes"] = doubles(1.7976931348623157e308, -1.7976931348623157e308,
                                              2.2250738585072014e-308, 5e-324, 1e308)
    FIXED_DECIMAL_SEEDS["not-finite"] = bits(0x7FF0000000000000, 0xFFF0000000000000,
                                             0x7FF8000000000000, 0xFFF8000000000000,
                                             0x7FF0000000000001, 0xFFFFFFFFFFFFFFFF)
    FIXED_DECIMAL_SEEDS["uint64-boundaries"] = doubles(18446744073709549568.0,
                                                       18446744073709551616.0,
                                                       9223372036854775808.0,
                                                       18446744073709.551615,
                                                       18446744073709.5517)


# --- regionated archive seeds -----------------------------------------------------------

def add_regions_seeds():
    """A byte of shape type, one of extent and options, one of fields (see
    fuzz/RegionsHarness.cpp), then 4 bytes a record: kind and parts, vertices, seed."""
    def record(kind, parts, vertices, seed, single=False):
        return bytes([kind | ((parts - 1) << 2) | (0x40 if single else 0), vertices,
                      seed >> 8, seed & 0xFF])

    type_names = ["point", "line", "polygon", "multipoint", "pointz", "linez", "polygonz",
                  "multipointz", "pointm", "linem", "polygonm", "multipointm", "multipatch"]
    extents = ["tiny", "city", "country", "world", "across-180", "beyond-180-by-rounding",
               "one-place", "far-beyond-180"]
    for t, type_name in enumerate(type_names):
        for e, extent in enumerate(extents):
            if (t + e) % 3 != 0 and e not in (4, 5):
                continue
            options = e | ((t % 4) << 3) | (0x20 if t % 2 else 0) | (0x40 if t % 3 == 0 else 0)
            options |= 0x80 if e % 2 else 0
            fields = 0x1F if t % 2 else 0x07 | ((t % 4) << 5)
            body = b"".join(record(i % 3, 1 + i % 3, 5 + 7 * i, 100 * t + 11 * i + e)
                            for i in range(12))
            body += record(1, 2, 40, 7 + t) + record(3, 1, 0, 1)
            REGIONS_SEEDS["%s-%s" % (type_name, extent)] = bytes([t, options, fields]) + body
    # A long line with a second part of one vertex (as the cutter must keep it).
    REGIONS_SEEDS["line-giant-with-one-vertex-part"] = (
        bytes([1, 1 | (0 << 3), 0x01]) + record(1, 2, 200, 99, single=True))
    REGIONS_SEEDS["many-records-no-table-fields"] = (
        bytes([2, 2, 0x00]) + b"".join(record(i % 4, 1, i, i) for i in range(40)))
    REGIONS_SEEDS["empty"] = bytes([0, 0, 0])


def write_all(root):
    add_well_formed()
    add_truncations()
    add_lying_index()
    add_lying_counts()
    add_foreign_records()
    add_odd_coordinates()
    add_work_bounds()
    add_dbf_seeds()
    add_fixed_decimal_seeds()
    add_native_seeds()
    add_regions_seeds()
    add_map_seeds()
    for folder, seeds in (("shapefile", SHAPEFILE_SEEDS), ("dbf", DBF_SEEDS),
                          ("fixeddecimal", FIXED_DECIMAL_SEEDS), ("native", NATIVE_SEEDS),
                          ("regions", REGIONS_SEEDS), ("map", MAP_SEEDS)):
        path = os.path.join(root, folder)
        os.makedirs(path, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(path, name), "wb") as out:
                out.write(data)
    print("%d shapefile seeds, %d dbf seeds, %d formatting seeds, %d native seeds, "
          "%d regions seeds, %d map seeds" % (len(SHAPEFILE_SEEDS), len(DBF_SEEDS),
                                              len(FIXED_DECIMAL_SEEDS), len(NATIVE_SEEDS),
                                              len(REGIONS_SEEDS), len(MAP_SEEDS)))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_all(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "corpus"))
