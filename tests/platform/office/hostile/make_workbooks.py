# Writes the hostile workbooks of the hostile-file test into the folder given, one file per case.
import os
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


def book(name, sheet=None, writer=None):
    with zipfile.ZipFile(os.path.join(out, name), 'w', zipfile.ZIP_DEFLATED) as z:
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
