#!/usr/bin/python3
"""metagen: reads the declaration sources of a set of managed assemblies and writes what an ahead-of-time
compiler would emit besides the method bodies: "global-metadata.dat", one C++ header per assembly and the
registration unit of the set.

    metagen.py --set NAME --out DIR SOURCE.decl [SOURCE.decl ...]

The sources are given in dependency order; the first one is the core library. Exit status 1 with
"file:line: error: ..." on stderr when a declaration is inconsistent.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from metagen_lib.errors import DeclError  # noqa: E402
from metagen_lib import parse, model, tables, dat, cpp  # noqa: E402
from metagen_lib.sigs import DefSig, ELEMENT, NAMED  # noqa: E402


def check_reference_order(m):
    """An assembly may only name types of itself and of the assemblies before it."""
    def visit(sig, asm, where):
        if isinstance(sig, NAMED):
            if sig.td.assembly.index > asm.index:
                raise DeclError(where, "assembly %s names %s of assembly %s, which comes later in the set"
                                % (asm.name, sig.td.full, sig.td.assembly.name))
            for a in sig.args:
                visit(a, asm, where)
        elif isinstance(sig, ELEMENT):
            visit(sig.element, asm, where)

    for td in m.typedefs:
        if td.decl is None:
            continue
        asm = td.assembly
        for s in ([td.parent] if td.parent else []) + td.interfaces:
            visit(s, asm, td.where)
        for f in td.fields:
            visit(f.sig, asm, td.where)
        for meth in td.methods:
            visit(meth.ret, asm, meth.where)
            for p in meth.params:
                visit(p.sig, asm, meth.where)


def generate(sources, set_name, out_dir):
    decls = []
    names = {}
    for path in sources:
        with open(path, "r", encoding="utf-8") as f:
            text = f.read()
        decl = parse.parse_source(text, path)
        stem = os.path.splitext(os.path.basename(path))[0]
        if decl.name != stem:
            raise DeclError(decl.where, "assembly %s is declared in %s; the file must be named %s.decl"
                            % (decl.name, os.path.basename(path), decl.name))
        if decl.name in names:
            raise DeclError(decl.where, "assembly %s is declared twice (also in %s)" % (decl.name, names[decl.name]))
        names[decl.name] = path
        decls.append(decl)
    m = model.Model(decls)
    m.declare_types()
    m.declare_members()
    check_reference_order(m)
    m.collect_instances()
    m.number()
    t = tables.Tables(m)
    t.build()
    mangled = {}
    for sig in [DefSig(td) for td in m.typedefs if td.decl is not None] + list(m.instances):
        key = model.sig_mangled(sig)
        if key in mangled and mangled[key] != sig:
            raise DeclError(sig.td.where, "%s and %s both become the C++ name %s; rename one"
                            % (model.sig_name(sig), model.sig_name(mangled[key]), key))
        mangled[key] = sig
    include_dir = os.path.join(out_dir, "include")
    os.makedirs(include_dir, exist_ok=True)
    w = cpp.Writer(m, t, set_name)
    w.write_headers(include_dir)
    w.write_registration(os.path.join(out_dir, "TravikRegistration.cpp"))
    dat.write(m, t, os.path.join(out_dir, "global-metadata.dat"))


def main(argv):
    parser = argparse.ArgumentParser(description="managed metadata generator")
    parser.add_argument("--set", required=True, help="name of the metadata set (one per program)")
    parser.add_argument("--out", required=True, help="output folder")
    parser.add_argument("sources", nargs="+", help="declaration sources, core library first")
    args = parser.parse_args(argv)
    try:
        generate(args.sources, args.set, args.out)
    except DeclError as e:
        sys.stderr.write("metagen: %s\n" % e)
        return 1
    except OSError as e:
        sys.stderr.write("metagen: error: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
