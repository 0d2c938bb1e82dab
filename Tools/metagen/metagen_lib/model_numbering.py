"""Numbering: tokens and section indexes of everything the outputs index, in source order."""

from .errors import DeclError
from .kinds import *  # noqa: F401,F403
from .records import *  # noqa: F401,F403
from .sigs import *  # noqa: F401,F403


class Numbering:
    """Numbers types, members, generic parameters, literals and field references."""

    def number(self):
        for td in self.typedefs:
            rid = td.index - td.assembly.types[0].index + 1
            td.token = 0x02000000 | rid
            if td.generic_params:
                td.container = len(self.containers)
                first = len(self.gparams)
                for gp in td.generic_params:
                    gp.index = len(self.gparams)
                    self.gparams.append(gp)
                self.containers.append((td.index, len(td.generic_params), 0, first))
            td.first_field = len(self.fields) if td.fields else -1
            for f in td.fields:
                f.index = len(self.fields)
                f.token = 0x04000000 | (f.index + 1)
                self.fields.append(f)
            td.first_method = len(self.methods) if td.methods else -1
            for m in td.methods:
                m.index = len(self.methods)
                m.token = 0x06000000 | m.index
                self.methods.append(m)
                m.first_param = len(self.params) if m.params else -1
                for p in m.params:
                    p.index = len(self.params)
                    p.token = 0x08000000 | (p.index + 1)
                    self.params.append(p)
                if m.generic_params:
                    m.container = len(self.containers)
                    first = len(self.gparams)
                    for gp in m.generic_params:
                        gp.index = len(self.gparams)
                        self.gparams.append(gp)
                    self.containers.append((m.index, len(m.generic_params), 1, first))
            td.first_property = len(self.properties) if td.properties else -1
            for p in td.properties:
                p.token = 0x17000000 | (len(self.properties) + 1)
                self.properties.append(p)
            td.first_event = len(self.events) if td.events else -1
            for e in td.events:
                e.token = 0x14000000 | (len(self.events) + 1)
                self.events.append(e)
            td.first_nested = len(self.nested) if td.nested else -1
            for n in td.nested:
                self.nested.append(n)
            td.first_interface = len(self.interfaces) if td.interfaces else -1
            for i in td.interfaces:
                self.interfaces.append(i)

    def literal(self, text):
        if text not in self._literal_index:
            self._literal_index[text] = len(self.literals)
            self.literals.append(text)
        return self._literal_index[text]

    def field_ref(self, sig, number):
        key = (sig, number)
        if key not in self._field_ref_index:
            self._field_ref_index[key] = len(self.field_refs)
            self.field_refs.append(key)
        return self._field_ref_index[key]

