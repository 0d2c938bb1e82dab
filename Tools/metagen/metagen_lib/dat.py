"""Writes "global-metadata.dat": a header of {offset, size} pairs, then the sections in header order."""

import struct

from .sigs import DefSig

# Header slot (byte offset of the pair) -> section name. Slots 80, 112 and 216 are not read by the runtime
# and stay {0, 0}.
SECTIONS = [
    (8, "string_literals"), (16, "string_literal_data"), (24, "strings"), (32, "events"), (40, "properties"),
    (48, "methods"), (56, "parameter_defaults"), (64, "field_defaults"), (72, "default_data"),
    (88, "parameters"), (96, "fields"), (104, "generic_parameters"), (120, "generic_containers"),
    (128, "nested_types"), (136, "interfaces"), (144, "vtable_methods"), (152, "interface_offsets"),
    (160, "type_definitions"), (168, "rgctx_entries"), (176, "images"), (184, "assemblies"),
    (192, "usage_lists"), (200, "usage_pairs"), (208, "field_refs"), (224, "attribute_ranges"),
    (232, "attribute_types"),
]
HEADER_SIZE = 240
# Bytes 0-7: not read by the runtime; they let our own tools recognise the file.
TOOL_TAG = 0x4B565254  # "TRVK"
TOOL_FORMAT = 1


class Strings:
    def __init__(self):
        self.data = bytearray(b"\0")  # index 0 is the empty name
        self.index = {"": 0}

    def __call__(self, text):
        if text is None:
            return -1
        if text not in self.index:
            self.index[text] = len(self.data)
            self.data += text.encode("utf-8") + b"\0"
        return self.index[text]


def write(model, tables, path):
    m, t = model, tables
    name = Strings()
    sec = {key: bytearray() for _, key in SECTIONS}

    def rel(owner, meth):
        return -1 if meth is None else meth.index - owner.first_method

    # Literals.
    for text in m.literals:
        data = text.encode("utf-8")
        # An empty literal points at the start, so its index stays inside the section.
        index = len(sec["string_literal_data"]) if data else 0
        sec["string_literals"] += struct.pack("<Ii", len(data), index)
        sec["string_literal_data"] += data

    # Defaults.
    for key, entries in (("field_defaults", m.field_defaults), ("parameter_defaults", m.param_defaults)):
        for index, type_index, data in entries:
            if data is None:
                data_index = -1
            else:
                while len(sec["default_data"]) % 4:
                    sec["default_data"].append(0)
                data_index = len(sec["default_data"])
                sec["default_data"] += data
            sec[key] += struct.pack("<iii", index, type_index, data_index)

    # Members.
    for td in m.typedefs:
        for e in td.events:
            sec["events"] += struct.pack("<iiiiiiI", name(e.name), e.type_index, rel(td, e.add), rel(td, e.remove),
                                         rel(td, e.raise_), e.cattr, e.token)
        for p in td.properties:
            attrs = 0
            sec["properties"] += struct.pack("<iiiIiI", name(p.name), rel(td, p.getter), rel(td, p.setter), attrs,
                                             p.cattr, p.token)
        for f in td.fields:
            sec["fields"] += struct.pack("<iiiI", name(f.name), f.type_index, f.cattr, f.token)
    sec["methods"] += struct.pack("<iiiiiiiiiiiIHHHH", 0, -1, -1, -1, 0, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0xFFFF, 0)
    for meth in m.methods[1:]:
        sec["methods"] += struct.pack("<iiiiiiiiiiiIHHHH", name(meth.name), meth.owner.index, meth.ret_index,
                                      meth.first_param, meth.cattr, meth.container, meth.pointer_index,
                                      meth.invoker_index, meth.reverse_index, -1, 0, meth.token, meth.flags, meth.iflags,
                                      0xFFFF if meth.slot is None else meth.slot, len(meth.params))
        for p in meth.params:
            sec["parameters"] += struct.pack("<iIii", name(p.name), p.token, p.cattr, p.type_index)

    # Generics.
    for gp in m.gparams:
        container = gp.owner.container
        sec["generic_parameters"] += struct.pack("<iiHHHH", container, name(gp.name), 0, 0, gp.number, 0)
    for owner, count, is_method, first in m.containers:
        sec["generic_containers"] += struct.pack("<iiii", owner, count, is_method, first)

    for n in m.nested:
        sec["nested_types"] += struct.pack("<i", n.index)
    for i in m.interfaces:
        sec["interfaces"] += struct.pack("<i", t.type_index(i))

    # Virtual tables and interface offsets.
    vtable_start, offsets_start, vtable_counts, offsets_counts = {}, {}, {}, {}
    for td in m.typedefs:
        entries, offsets = t.vtable_encoded(td)
        vtable_start[td] = len(sec["vtable_methods"]) // 4 if entries else -1
        offsets_start[td] = len(sec["interface_offsets"]) // 8 if offsets else -1
        vtable_counts[td] = len(entries)
        offsets_counts[td] = len(offsets)
        for e in entries:
            sec["vtable_methods"] += struct.pack("<I", e)
        for type_index, offset in offsets:
            sec["interface_offsets"] += struct.pack("<ii", type_index, offset)

    # Type definitions.
    for td in m.typedefs:
        bits = 0
        if td.is_value:
            bits |= 1
        if td.is_enum:
            bits |= 2
        if any(x.name == "Finalize" and not x.params and x.flags & 0x40 for x in td.methods):
            bits |= 4
        if any(x.name == ".cctor" for x in td.methods):
            bits |= 8
        pack_codes = {1: 1, 2: 2, 4: 3, 8: 4, 16: 5, 32: 6, 64: 7, 128: 8}
        if td.decl is not None and t.is_blittable(DefSig(td)):
            bits |= 16
        if td.decl is not None and td.decl.pack:
            bits |= pack_codes[td.decl.pack] << 6
        if td.decl is not None and "import" in td.decl.modifiers:
            bits |= 32
        nested_counts = (len(td.methods), len(td.properties), len(td.fields), len(td.events), len(td.nested),
                         vtable_counts[td], len(td.interfaces), offsets_counts[td])
        sec["type_definitions"] += struct.pack(
            "<iiiiiiiiiiiiiiiIiiiiiiii8HII",
            name(td.name), name(td.namespace), td.cattr, td.byval, td.byref, td.declaring_index, td.parent_index,
            td.element_index, -1, 0, td.container, td.delegate_wrapper_index, 0, -1, -1, type_attributes(td),
            td.first_field, td.first_method, td.first_event, td.first_property, td.first_nested,
            td.first_interface, vtable_start[td], offsets_start[td], *nested_counts, bits, td.token)

    # Images and assemblies.
    for asm in m.assemblies:
        first = asm.types[0].index
        sec["images"] += struct.pack("<iiiiiI", name(asm.name + ".dll"), asm.index, first, len(asm.types), -1, 1)
    for asm in m.assemblies:
        d = asm.decl
        token = d.public_key_token or b"\0" * 8
        flags = 0x100 if d.retargetable else 0
        sec["assemblies"] += struct.pack("<iiiiii4iIiiii", asm.index, 0, 0, 0, name(asm.name),
                                         name(d.culture) if d.culture else -1, 0, 0, 0, 0, flags, *d.version) + token

    for first, count in m.usage_lists:
        sec["usage_lists"] += struct.pack("<iI", first, count)
    for slot, source in m.usage_pairs:
        sec["usage_pairs"] += struct.pack("<II", slot, source)
    for sig, number in m.field_refs:
        sec["field_refs"] += struct.pack("<ii", t.type_index(sig), number)

    sec["attribute_ranges"] += struct.pack("<iI", 0, 0)
    for gen in t.cattr_gens[1:]:
        sec["attribute_ranges"] += struct.pack("<iI", len(sec["attribute_types"]) // 4, len(gen))
        for sig, _, _, _ in gen:
            sec["attribute_types"] += struct.pack("<i", t.type_index(sig))

    sec["strings"] = name.data

    header = bytearray(HEADER_SIZE)
    struct.pack_into("<II", header, 0, TOOL_TAG, TOOL_FORMAT)
    body = bytearray()
    for slot, key in SECTIONS:
        data = sec[key]
        while (HEADER_SIZE + len(body)) % 4:
            body.append(0)
        struct.pack_into("<II", header, slot, HEADER_SIZE + len(body), len(data))
        body += data
    out = bytes(header + body)
    with open(path, "wb") as f:
        f.write(out)
    return out


def type_attributes(td):
    if td.decl is None:
        return 0
    mods = td.decl.modifiers
    if td.declaring is None:
        attrs = 1 if "public" in mods else 0
    else:
        attrs = 2 if "public" in mods else 4 if "protected" in mods else 5 if "internal" in mods else 3
    if td.is_interface:
        attrs |= 0x20 | 0x80
    if "abstract" in mods or "static" in mods:
        attrs |= 0x80
    if "sealed" in mods or "static" in mods or td.is_value:
        attrs |= 0x100
    if "serializable" in mods or any(u.type_ref.name in ("Serializable", "SerializableAttribute",
                                                          "System.SerializableAttribute")
                                     for u in td.decl.attributes):
        attrs |= 0x2000
    if "import" in mods:
        attrs |= 0x1000
    if "beforefieldinit" in mods:
        attrs |= 0x00100000
    if td.kind == "struct" or "sequential" in mods:
        attrs |= 0x8  # sequential layout, as C# compilers give every struct and a class asks for
    return attrs
