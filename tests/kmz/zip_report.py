"""Reads a zip archive with Python's own zipfile module and reports what it holds.

usage: zip_report.py ARCHIVE [EXTRACT_TO]
Prints one "key: value" line each for the entry names in order, the result of reading every
entry through its CRC check, the first entry's size and compression method, and whether its
central directory record carries a Zip64 extra field; writes the first entry to EXTRACT_TO.
"""
import struct
import sys
import zipfile

ZIP64_EXTRA_ID = 0x0001


def has_zip64_extra(extra):
    while len(extra) >= 4:
        header_id, size = struct.unpack("<HH", extra[:4])
        if header_id == ZIP64_EXTRA_ID:
            return True
        extra = extra[4 + size:]
    return False


def crc_result(archive):
    # Reads in blocks, so that a large entry is checked without holding it in memory.
    try:
        for info in archive.infolist():
            with archive.open(info) as entry:
                while entry.read(1 << 24):
                    pass
    except (zipfile.BadZipFile, OSError) as error:
        return "bad " + str(error)
    return "ok"


def main():
    with zipfile.ZipFile(sys.argv[1]) as archive:
        infos = archive.infolist()
        print("entries:", " ".join(info.filename for info in infos))
        print("crc:", crc_result(archive))
        if infos:
            first = infos[0]
            print("size:", first.file_size)
            print("method:", first.compress_type)
            print("zip64:", "yes" if has_zip64_extra(first.extra) else "no")
            if len(sys.argv) > 2:
                with open(sys.argv[2], "wb") as out:
                    out.write(archive.read(first))


if __name__ == "__main__":
    main()
