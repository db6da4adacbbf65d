# Writes the hostile workbooks of the hostile-file test into the folder given, one file per case.
import os
import random
import struct
import sys
import zipfile

out = sys.argv[1]
CT = ('<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
      '<Default Extension="xml" ContentType="application/xml"/></Types>')
WB = ('<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
      '<sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>')
RELS = ('<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
ROOT = '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
HEAD = '<?xml version="1.0"?>' + ROOT
TAIL = '</sheetData></worksheet>'
SHEET = 'xl/worksheets/sheet1.xml'


def book(name, sheet=None, writer=None, padding=0):
    """padding: bytes of noise stored beside the sheet, so the archive may unpack to more than a bomb."""
    with zipfile.ZipFile(os.path.join(out, name), 'w', zipfile.ZIP_DEFLATED) as z:
        if padding:
            z.writestr(zipfile.ZipInfo('xl/media/noise.bin'), random.Random(7).randbytes(padding),
                       zipfile.ZIP_STORED)
        z.writestr('[Content_Types].xml', CT)
        z.writestr('xl/workbook.xml', WB)
        z.writestr('xl/_rels/workbook.xml.rels', RELS)
        if writer is None:
            z.writestr(SHEET, sheet)
        else:
            with z.open(SHEET, 'w', force_zip64=True) as f:
                writer(f)


def cells(rows):
    return HEAD + rows + TAIL


good_rows = ''.join('<row r="%d"><c r="A%d" t="inlineStr"><is><t>account %d</t></is></c><c r="B%d"><v>%d.5</v></c></row>'
                    % (i, i, i, i, i) for i in range(1, 400))
book('good.xlsx', cells(good_rows))
book('bad-reference.xlsx', cells('<row r="1"><c r="AAAAB1"><v>1</v></c></row>'))
book('row-minus-five.xlsx', cells('<row r="-5"><c><v>1</v></c></row>'))
book('row-two-billion.xlsx', cells('<row r="2000000000"><c r="A2000000000"><v>1</v></c></row>'))
book('column-beyond-xfd.xlsx', cells('<row r="1"><c r="XFE1"><v>1</v></c></row>'))
book('missing-shared-string.xlsx', cells('<row r="1"><c r="A1" t="s"><v>99</v></c></row>'))


def bomb(f):
    f.write(HEAD.encode())
    chunk = b' ' * (1 << 20)
    for _ in range(512):
        f.write(chunk)
    f.write(TAIL.encode())


book('zip-bomb.xlsx', writer=bomb)

entities = '<!ENTITY lol "lol">' + ''.join(
    '<!ENTITY lol%d "%s">' % (i, ('&lol%s;' % (i - 1 if i > 1 else '')) * 10) for i in range(1, 10))
book('entity-bomb.xlsx', '<?xml version="1.0"?><!DOCTYPE worksheet [' + entities + ']>' + ROOT +
     '<row r="1"><c r="A1" t="inlineStr"><is><t>&lol9;</t></is></c></row>' + TAIL)


def million(f):
    f.write(HEAD.encode())
    for start in range(1, 1000001, 10000):
        f.write(''.join('<row r="%d"/>' % i for i in range(start, start + 10000)).encode())
    f.write(TAIL.encode())


book('million-empty-rows.xlsx', writer=million)

# Sheets whose few cells stand far apart: a grid of rows times columns would be billions of slots.
book('xfd1-a65536.xlsx', cells('<row r="1"><c r="XFD1"><v>1</v></c></row>'
                                '<row r="65536"><c r="A65536"><v>2</v></c></row>'))
book('xfd1-a1048576.xlsx', cells('<row r="1"><c r="XFD1"><v>1</v></c></row>'
                                  '<row r="1048576"><c r="A1048576"><v>2</v></c></row>'))
book('cv1-a1048576.xlsx', cells('<row r="1"><c r="CV1"><v>1</v></c></row>'
                                 '<row r="1048576"><c r="A1048576"><v>2</v></c></row>'))
book('a1-xfd1048576.xlsx', cells('<row r="1"><c r="A1" t="inlineStr"><is><t>CODE</t></is></c></row>'
                                  '<row r="1048576"><c r="XFD1048576"><v>2</v></c></row>'))
# A header of 702 names (A to ZZ) over a million rows: few cells, but an import of 700 million values.
book('wide-header-tall.xlsx', cells('<row r="1">' + ''.join(
    '<c r="%s1" t="inlineStr"><is><t>F%d</t></is></c>' % (col, i)
    for i, col in enumerate(a + b for a in [''] + [chr(65 + k) for k in range(26)] for b in
                            [chr(65 + k) for k in range(26)])) +
    '</row><row r="1048576"><c r="A1048576"><v>1</v></c></row>'))


def long_texts(cell, text, count):
    """count rows of one cell each: cell % row opens it, text is its value and its end."""
    def write(f):
        f.write(HEAD.encode())
        for i in range(1, count + 1):
            f.write(('<row r="%d">' % i + cell % i).encode())
            f.write(text)
            f.write(b'</row>')
        f.write(TAIL.encode())
    return write


# 63 inline strings of 4 MB each, and the same through formula results (t="str") of 1 MB each in runs
# that stay short.
book('inline-strings-4mb.xlsx', writer=long_texts('<c r="A%d" t="inlineStr"><is><t>',
                                                   ('inline ' * 600000)[:4000000].encode() + b'</t></is></c>',
                                                   63), padding=1400000)
book('formula-strings-1mb.xlsx', writer=long_texts('<c r="A%d" t="str"><f>A1</f><v>',
                                                    ('formula ' * (1 << 17)).encode() + b'</v></c>', 100),
     padding=600000)


def numbers(f):
    # 1,024 rows of 2,047 numbers: rows and cells together at the reader's bound, all of it kept.
    f.write(HEAD.encode())
    for r in range(1, 1025):
        f.write(('<row r="%d">' % r).encode())
        f.write(''.join('<c><v>%d</v></c>' % (r * 2048 + c) for c in range(2047)).encode())
        f.write(b'</row>')
    f.write(TAIL.encode())


book('numbers-2m.xlsx', writer=numbers)


def nested(f):
    f.write(HEAD.encode())
    f.write(b'<row r="1"><c r="A1"><v>1</v></c></row>')
    f.write(b'<x>' * 2000000)
    f.write(b'</x>' * 2000000)
    f.write(TAIL.encode())


book('nested-2m.xlsx', writer=nested, padding=80000)


def nested_in_cell(f):
    # Nesting inside a value, where the reader gathers the text of every child.
    f.write(HEAD.encode())
    f.write(b'<row r="1"><c r="A1" t="inlineStr"><is><t>')
    f.write(b'<r>' * 1000000)
    f.write(b'</r>' * 1000000)
    f.write(b'</t></is></c></row>')
    f.write(TAIL.encode())


book('nested-in-cell.xlsx', writer=nested_in_cell, padding=40000)

with open(os.path.join(out, 'good.xlsx'), 'rb') as f:
    good = bytearray(f.read())
with open(os.path.join(out, 'truncated.xlsx'), 'wb') as f:
    f.write(good[:len(good) * 6 // 10])

with zipfile.ZipFile(os.path.join(out, 'good.xlsx')) as z:
    info = z.getinfo(SHEET)
local = info.header_offset
name_len, extra_len = struct.unpack('<HH', good[local + 26:local + 30])
data = local + 30 + name_len + extra_len
flipped = bytearray(good)
for k in (1, 2, 3):
    flipped[data + info.compress_size * k // 4] ^= 0x5A
with open(os.path.join(out, 'bit-flipped.xlsx'), 'wb') as f:
    f.write(flipped)


def claim(source, target, size):
    """The sheet of source claims to unpack to size bytes, in its local header and central directory."""
    with open(os.path.join(out, source), 'rb') as f:
        data = bytearray(f.read())
    with zipfile.ZipFile(os.path.join(out, source)) as z:
        local = z.getinfo(SHEET).header_offset
    struct.pack_into('<I', data, local + 22, size)
    eocd = data.rfind(b'PK\x05\x06')
    pos = struct.unpack('<I', data[eocd + 16:eocd + 20])[0]
    while data[pos:pos + 4] == b'PK\x01\x02':
        n, m, c = struct.unpack('<HHH', data[pos + 28:pos + 34])
        if data[pos + 46:pos + 46 + n].decode() == SHEET:
            struct.pack_into('<I', data, pos + 24, size)
        pos += 46 + n + m + c
    with open(os.path.join(out, target), 'wb') as f:
        f.write(data)


claim('good.xlsx', 'claims-4gb.xlsx', 0xFFFFFFF0)
claim('zip-bomb.xlsx', 'zip-bomb-claiming-1mb.xlsx', 1 << 20)
