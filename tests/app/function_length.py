#!/usr/bin/env python3
"""No function of the program's own code is longer than LIMIT lines (from the line of its name to its closing
brace; a lambda counts in the function that holds it). The functions that were longer when the check came are
listed by file and name in long_functions.txt beside this script; the list only shrinks: a listed function
that is now short enough, or that no longer exists, must be taken off it. Prints each fault; exits 1 on any.
With --list, prints every function over the limit (lines, file, name) and checks nothing."""
import bisect
import os
import re
import sys

LIMIT = 150
# Top folders that are not the program's own code.
SKIP_TOP = {'tests', 'bench', 'build', 'cmake', 'docs', 'scripts'}
SOURCE_EXT = ('.cpp', '.h', '.hpp', '.cc', '.cxx', '.inc')
LIST_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'long_functions.txt')


TOKEN = re.compile(r'//[^\n]*|/\*.*?(?:\*/|\Z)|(?<![\w])(?:u8|u|U|L)?R"([^(\s"]*)\(.*?(?:\)\1"|\Z)'
                   r'|"(?:\\.|[^"\\\n])*"?|(?<![\w\'])\'(?:\\.|[^\'\\\n])*\'?|^[ \t]*#(?:\\\n|[^\n])*', re.S | re.M)


def blank(text):
    """The text with comments, string and character literals and preprocessor lines turned to spaces,
    newlines kept, so that braces and parentheses are code only and line numbers stay. A ' after a digit or
    a letter is a digit separator (1'000), not a character literal."""
    return TOKEN.sub(lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text)


ACCESS = re.compile(r'\b(public|private|protected|signals|slots|Q_SLOTS|Q_SIGNALS)\s*:(?!:)')
SCOPE_HEAD = re.compile(r'^\s*(template\s*<.*>\s*)?(inline\s+)?(namespace\b[^()]*|extern\s*)$', re.S)
CLASS_HEAD = re.compile(r'^\s*(template\s*<.*>\s*)?(class|struct|union)\b[^()=]*$', re.S)
LAMBDA_VAR = re.compile(r'([A-Za-z_]\w*)\s*=\s*\[[^\]]*\]')
NAME_BEFORE = re.compile(r'((?:[A-Za-z_]\w*\s*(?:<[^<>()]*>)?\s*::\s*)*~?\s*(?:operator\s*[^\s(]+(?:\s*\(\s*\))?|[A-Za-z_]\w*))\s*$')


def function_name(head):
    """The name of the function whose definition opens after head, or None when head opens no function."""
    head = ACCESS.sub(' ', head).strip()
    if not head:
        return None
    m = LAMBDA_VAR.search(head)
    if m and head.count('=') and '(' not in head[:m.start()]:
        return m.group(1)
    # The parameter list is the first top-level parenthesis group after the name; drop a constructor's
    # initialiser list (the single ':' after it) and what follows the list (qualifiers, trailing return).
    depth = 0
    angle = 0
    for k, ch in enumerate(head):
        if ch == '(':
            if depth == 0:
                start = k
            depth += 1
        elif ch == ')':
            depth -= 1
            if depth == 0:
                before = head[:start]
                if re.search(r'(^|[^=!<>])=\s*[^=]*$', before) and 'operator' not in before:
                    return None  # an initialiser: "x = f(...) {"
                m = NAME_BEFORE.search(before)
                if not m:
                    continue  # "Q_DECL(...) name(...)": try the next group
                name = re.sub(r'\s+', '', m.group(1))
                word = name.split('::')[-1]
                if word in ('if', 'for', 'while', 'switch', 'catch', 'return', 'sizeof', 'decltype', 'alignas',
                            'static_assert', 'noexcept', 'throw', 'requires'):
                    return None
                if re.fullmatch(r'[A-Z][A-Z0-9_]+', word) and not head[k + 1:].strip():
                    # A macro call ending the head ("Q_OBJECT(...)" style) opens no function of ours,
                    # unless it is the last word before a body, as in a test macro: not in program code.
                    return None
                return name
    return None


def measure(text):
    """(name, first line, last line) of every outermost function defined in text."""
    code = blank(text)
    found = []
    # Each open brace: its kind ('scope', 'function', 'init', 'other') and, for a function, its name and
    # the line of its name. Braces in a function or another block are 'other'.
    stack = []
    inner = 0  # open braces on the stack that are not scopes
    head_start = 0  # where the current declaration head starts in code
    starts = [0] + [m.end() for m in re.finditer(r'\n', code)]

    def line_at(offset):
        return bisect.bisect_right(starts, offset)

    for m in re.finditer(r'[{};]', code):
        k = m.start()
        ch = m.group(0)
        if ch == '{':
            if inner:
                stack.append(('other', None, None))
                inner += 1
                continue
            head = code[head_start:k]
            stripped = ACCESS.sub(' ', head)
            if SCOPE_HEAD.match(stripped) or CLASS_HEAD.match(stripped) and not re.search(r'\)\s*$', stripped):
                stack.append(('scope', None, None))
                head_start = k + 1
                continue
            # A brace inside the head's parentheses ("f(x, {1, 2})"), or a member initialiser's brace
            # ("x{1}") inside a constructor's initialiser list: the head goes on after it.
            if stripped.count('(') > stripped.count(')') or (
                    re.search(r'\)\s*(noexcept\s*)?:(?!:)', stripped) and re.search(r'[\w>]\s*$', stripped)
                    and not re.search(r'\b(const|override|final|noexcept|mutable)\s*$', stripped)):
                stack.append(('init', None, None))
                inner += 1
                continue
            name = function_name(head)
            if name:
                at = re.search(re.escape(name.split('::')[-1]) + r'\s*[(=]', head)
                first = line_at(head_start + (at.start() if at else len(head) - len(head.lstrip())))
                stack.append(('function', name, first))
            else:
                stack.append(('other', None, None))
            inner += 1
        elif ch == '}':
            if not stack:
                raise ValueError(f'line {line_at(k)}: a closing brace without its opening one')
            kind, name, first = stack.pop()
            if kind != 'scope':
                inner -= 1
            if kind == 'init' or inner:
                continue
            if kind == 'function':
                found.append((name, first, line_at(k)))
            head_start = k + 1
        elif not inner:
            head_start = k + 1
    if stack:
        raise ValueError('an opening brace is never closed')
    return found


def program_files(root):
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        if rel == '.':
            dirnames[:] = sorted(d for d in dirnames if not d.startswith('.') and d not in SKIP_TOP
                                 and not d.startswith('build'))
        else:
            dirnames[:] = sorted(d for d in dirnames if not d.startswith('.'))
        for f in sorted(filenames):
            if f.endswith(SOURCE_EXT):
                yield os.path.normpath(os.path.join(rel, f))


def long_functions(root):
    """{(file, name): lines} of every function over LIMIT, and the faults of files that could not be read."""
    result = {}
    faults = []
    for f in program_files(root):
        text = open(os.path.join(root, f), encoding='utf-8', errors='replace').read()
        try:
            functions = measure(text)
        except ValueError as e:
            faults.append(f'{f}: cannot measure its functions: {e}')
            continue
        for name, first, last in functions:
            lines = last - first + 1
            if lines > LIMIT:
                key = (f, name)
                result[key] = max(result.get(key, 0), lines)
    return result, faults


def read_list(path):
    allowed = []
    for number, raw in enumerate(open(path, encoding='utf-8'), 1):
        entry = raw.split('#', 1)[0].strip()
        if entry:
            parts = entry.split()
            if len(parts) != 2:
                raise SystemExit(f'{path}:{number}: expected "file function", found "{raw.strip()}"')
            allowed.append((parts[0], parts[1], number))
    return allowed


def self_check():
    """Faults of the measure itself on a small text whose functions' lengths are known: braces in strings,
    characters, comments, raw strings and preprocessor lines do not count, a lambda is part of its
    function, a member initialiser's braces are not a body, and a table is no function."""
    body = '\n'.join(['  auto s = "}{"; char c = \'{\'; // }', '  auto r = R"x(})")x";', '#define OPEN {',
                      '  auto f = [](int a) {', '    return a;', '  };'] + ['  ;'] * 143)
    text = ('namespace n {\nclass C {\npublic:\n  int inl() const {\n' + body + '\n  }\n};\n}\n'
            'C::C(int x)\n    : a{1}, b(f({2, 3})), d{x} {\n' + body + '\n}\n'
            'static const int table[] = {\n' + '1,\n' * 200 + '};\n'
            'auto g = [](int a) {\n' + body + '\n};\n')
    want = [('inl', 4, 154), ('C::C', 157, 308), ('g', 511, 661)]
    got = measure(text)
    return [] if got == want else [f'the measure is wrong: {got} where {want} was expected']


def main():
    args = [a for a in sys.argv[1:] if a != '--list']
    root = args[0] if args else os.getcwd()
    found, faults = long_functions(root)
    faults += self_check()
    if '--list' in sys.argv:
        for (f, name), lines in sorted(found.items(), key=lambda item: (-item[1], item[0])):
            print(f'{lines} {f} {name}')
        return 0
    listed = {}
    for f, name, number in read_list(LIST_FILE):
        if (f, name) in listed:
            faults.append(f'long_functions.txt:{number}: {f} {name} is listed twice')
        listed[(f, name)] = number
    for (f, name), lines in sorted(found.items()):
        if (f, name) not in listed:
            faults.append(f'{f}: {name} is {lines} lines, over {LIMIT}: split it into named parts')
    for (f, name), number in sorted(listed.items(), key=lambda item: item[1]):
        if (f, name) not in found:
            exists = os.path.exists(os.path.join(root, f))
            why = f'is no longer over {LIMIT} lines (or no longer there)' if exists else 'is in no file of that name'
            faults.append(f'long_functions.txt:{number}: {f} {name} {why}: take it off the list')
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
