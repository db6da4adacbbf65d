#!/usr/bin/env python3
"""The include rules of the layers (docs/ARCHITECTURE.md): a rules file includes no header of platform/ui,
no screen header (a ui/ folder, the shell outside shell/core) and no Qt Widgets header; platform/ folders
other than ui and report/ui include nothing of the program, and the report renderer (platform/report)
includes neither platform/ui nor a Qt Widgets header; a screen (the shell's own files, a ui/ folder,
the financial report screens of reports/finance) opens no transaction, runs no write and holds no SQL text (its
statements are named ones of the rules). Prints each fault; exits 1 on any."""
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.getcwd()
# Folders whose own files (not their subfolders) are rules.
RULES = ['shell/core', 'accounts/core', 'accounts/documents', 'inventory/core', 'reports/finance/rules', 'reports/inventory', 'payroll', 'admin', 'admin/maintenance']
PLATFORM_FREE = ['platform/sys', 'platform/db', 'platform/data', 'platform/office', 'platform/net']
# Folders whose own files are screens without being named ui/: checked as a ui/ folder is, and their
# headers count as screen headers for the rules.
SCREENS = ['reports/finance']
WIDGET_HEADERS = re.compile(r'#include <(QtWidgets/|QtPrintSupport/)?Q(Widget|Dialog|MainWindow|Application|'
                            r'MessageBox|Label|PushButton|LineEdit|ComboBox|CheckBox|TabWidget|Layout|'
                            r'[HV]BoxLayout|GridLayout|FormLayout|TableView|TreeView|Menu|ToolButton|'
                            r'Printer|PrintDialog|FileDialog|GroupBox|RadioButton|SpinBox|DateEdit|Frame|'
                            r'ScrollArea|Splitter|StatusBar|ToolBar|ProgressBar|TextEdit|PlainTextEdit)>')
INCLUDE = re.compile(r'#include "([^"]+)"')

def sources(folder):
    path = os.path.join(root, folder)
    if not os.path.isdir(path):
        return []
    return [os.path.join(folder, f) for f in sorted(os.listdir(path)) if f.endswith(('.h', '.cpp'))]

def screens_header(inc):
    if inc.startswith('platform/ui/') or '/ui/' in inc:
        return True
    if os.path.dirname(inc) in SCREENS:
        return True
    return inc.startswith('shell/') and not inc.startswith('shell/core/')

faults = []
for folder in RULES:
    for f in sources(folder):
        text = open(os.path.join(root, f), encoding='utf-8').read()
        for inc in INCLUDE.findall(text):
            if '/' not in inc:  # a header of the same folder
                continue
            if screens_header(inc):
                faults.append(f'{f}: includes {inc}')
        for m in WIDGET_HEADERS.finditer(text):
            faults.append(f'{f}: includes {m.group(0)[9:]}')
for f in sources('platform/report'):
    text = open(os.path.join(root, f), encoding='utf-8').read()
    for inc in INCLUDE.findall(text):
        if '/' in inc and (not inc.startswith('platform/') or '/ui/' in inc):
            faults.append(f'{f}: includes {inc}')
    for m in WIDGET_HEADERS.finditer(text):
        faults.append(f'{f}: includes {m.group(0)[9:]}')
for folder in PLATFORM_FREE:
    for f in sources(folder):
        text = open(os.path.join(root, f), encoding='utf-8').read()
        for inc in INCLUDE.findall(text):
            if '/' not in inc:
                continue
            if not inc.startswith('platform/') or inc.startswith(('platform/ui/', 'platform/report/')):
                faults.append(f'{f}: includes {inc}')
# Screens hold no transaction and no write: the shell's own files and every subsystem's ui/ folder.
SCREEN_WRITES = re.compile(r'\b(DbTransaction|executeImmediate\s*\(|SaveRows\s*\()')
screen_folders = ['shell'] + SCREENS
for dirpath, dirnames, _ in os.walk(root):
    dirnames[:] = [d for d in dirnames if not d.startswith('.') and d not in ('build', 'tests', 'platform')]
    if os.path.basename(dirpath) == 'ui':
        screen_folders.append(os.path.relpath(dirpath, root))
for folder in sorted(screen_folders):
    for f in sources(folder):
        for number, line in enumerate(open(os.path.join(root, f), encoding='utf-8'), 1):
            m = SCREEN_WRITES.search(line.split('//', 1)[0])
            if m:
                faults.append(f'{f}:{number}: a screen uses {m.group(1).rstrip("( ")}')
# A screen holds no statement text: a string (adjacent literals joined) that opens with a SQL verb and
# names a table.
SCREEN_SQL = re.compile(r'\s*(select\b[\s\S]*\bfrom\s+\w|insert\s+into\s+\w|update\s+\w+\s+set\b|delete\s+from\s+\w)',
                        re.I)
def joined_literals(text):
    """Each run of adjacent string literals of C++ source as (line, text); comments and character literals
    skipped, raw strings not expected in screens."""
    runs, i, n, line = [], 0, len(text), 1
    current, start, gap = None, 0, True
    while i < n:
        c = text[i]
        if c == '"':
            j, body = i + 1, []
            while j < n and text[j] != '"':
                if text[j] == '\\':
                    body.append(text[j:j + 2])
                    j += 2
                    continue
                body.append(text[j])
                j += 1
            if current is not None and gap:
                current += ''.join(body)
            else:
                if current is not None:
                    runs.append((start, current))
                current, start = ''.join(body), line
            gap, i = True, j + 1
            continue
        if text.startswith('//', i):
            i = text.find('\n', i)
            i = n if i < 0 else i
            continue
        if text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            line += text.count('\n', i, j)
            i = j
            continue
        if c == "'":
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == '\\' else 1
            i = j + 1
            gap = False
            continue
        if c == '\n':
            line += 1
        elif not c.isspace():
            gap = False
        i += 1
    if current is not None:
        runs.append((start, current))
    return runs

for folder in sorted(screen_folders):
    for f in sources(folder):
        for number, literal in joined_literals(open(os.path.join(root, f), encoding='utf-8').read()):
            m = SCREEN_SQL.match(literal)
            if m:
                faults.append(f'{f}:{number}: a screen holds the statement "{literal[:40]}"')
for line in faults:
    print(line)
print(f'{len(faults)} fault(s) across the layers')
sys.exit(1 if faults else 0)
