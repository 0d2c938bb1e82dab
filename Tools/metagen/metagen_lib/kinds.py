"""Element kinds of type descriptors, the core library's type names, primitive layouts and the ECMA-335
attribute bits the declarations set."""

# Element kinds of type descriptors.
K_VOID, K_BOOL, K_CHAR, K_I1, K_U1, K_I2, K_U2, K_I4, K_U4, K_I8, K_U8, K_R4, K_R8, K_STRING = range(1, 15)
K_PTR, K_BYREF, K_VALUETYPE, K_CLASS, K_VAR, K_ARRAY, K_GENERICINST = 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15
K_TYPEDBYREF, K_I, K_U, K_OBJECT, K_SZARRAY, K_MVAR = 0x16, 0x18, 0x19, 0x1C, 0x1D, 0x1E

CORE_KINDS = {
    "System.Void": K_VOID, "System.Boolean": K_BOOL, "System.Char": K_CHAR, "System.SByte": K_I1,
    "System.Byte": K_U1, "System.Int16": K_I2, "System.UInt16": K_U2, "System.Int32": K_I4,
    "System.UInt32": K_U4, "System.Int64": K_I8, "System.UInt64": K_U8, "System.Single": K_R4,
    "System.Double": K_R8, "System.String": K_STRING, "System.IntPtr": K_I, "System.UIntPtr": K_U,
    "System.Object": K_OBJECT, "System.TypedReference": K_TYPEDBYREF,
}

ALIASES = {
    "void": "System.Void", "bool": "System.Boolean", "char": "System.Char", "sbyte": "System.SByte",
    "int8": "System.SByte", "byte": "System.Byte", "uint8": "System.Byte", "short": "System.Int16",
    "int16": "System.Int16", "ushort": "System.UInt16", "uint16": "System.UInt16", "int": "System.Int32",
    "int32": "System.Int32", "uint": "System.UInt32", "uint32": "System.UInt32", "long": "System.Int64",
    "int64": "System.Int64", "ulong": "System.UInt64", "uint64": "System.UInt64", "float": "System.Single",
    "float32": "System.Single", "double": "System.Double", "float64": "System.Double",
    "string": "System.String", "object": "System.Object", "intptr": "System.IntPtr", "uintptr": "System.UIntPtr",
}

# (size, alignment, C++ type) of the kinds that are not laid out from declared fields.
PRIMITIVE_LAYOUT = {
    K_BOOL: (1, 1, "bool"), K_CHAR: (2, 2, "char16_t"), K_I1: (1, 1, "int8_t"), K_U1: (1, 1, "uint8_t"),
    K_I2: (2, 2, "int16_t"), K_U2: (2, 2, "uint16_t"), K_I4: (4, 4, "int32_t"), K_U4: (4, 4, "uint32_t"),
    K_I8: (8, 8, "int64_t"), K_U8: (8, 8, "uint64_t"), K_R4: (4, 4, "float"), K_R8: (8, 8, "double"),
    K_I: (8, 8, "intptr_t"), K_U: (8, 8, "uintptr_t"),
}

INT_RANGES = {
    K_BOOL: (0, 1), K_CHAR: (0, 0xFFFF), K_I1: (-128, 127), K_U1: (0, 255), K_I2: (-32768, 32767),
    K_U2: (0, 65535), K_I4: (-2 ** 31, 2 ** 31 - 1), K_U4: (0, 2 ** 32 - 1), K_I8: (-2 ** 63, 2 ** 63 - 1),
    K_U8: (0, 2 ** 64 - 1),
}

HEADER_SIZE = 16

# ECMA-335 attribute bits.
FA_PRIVATE, FA_FAMILY, FA_ASSEMBLY, FA_PUBLIC = 0x0001, 0x0004, 0x0003, 0x0006
FA_STATIC, FA_INITONLY, FA_LITERAL, FA_HASDEFAULT, FA_HASFIELDRVA = 0x0010, 0x0020, 0x0040, 0x8000, 0x0100
FA_NOTSERIALIZED = 0x0080
MA_STATIC, MA_FINAL, MA_VIRTUAL, MA_HIDEBYSIG, MA_NEWSLOT, MA_ABSTRACT = 0x0010, 0x0020, 0x0040, 0x0080, 0x0100, 0x0400
MA_SPECIALNAME, MA_RTSPECIALNAME = 0x0800, 0x1000
MIA_INTERNALCALL = 0x1000
PA_IN, PA_OUT, PA_HASDEFAULT = 0x0001, 0x0002, 0x1000
TA_PUBLIC, TA_NESTED_PUBLIC, TA_NESTED_PRIVATE, TA_NESTED_FAMILY, TA_NESTED_ASSEMBLY = 1, 2, 3, 4, 5
TA_SEQUENTIAL, TA_INTERFACE, TA_ABSTRACT, TA_SEALED, TA_SERIALIZABLE, TA_IMPORT = 0x8, 0x20, 0x80, 0x100, 0x2000, 0x1000
TA_BEFOREFIELDINIT = 0x00100000
