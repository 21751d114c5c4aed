// The byte form of core objects: the shared field routines, the typed-object records and the factory that
// makes an empty object from its type code. Every multi-byte field is little-endian; reals are binary64.
// Storing a value that does not fit its field, an empty atom or bond slot, or more objects than a count
// field holds fails with std::runtime_error("Serialization overflow"); a load that finds a record it
// cannot read fails with an error naming the record and leaves the molecule empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class hvArchive;
class mkObject;
class mkQueryBond;
class mkSet;
class mkSetArray;

hvArchive& mkSerializeByte(hvArchive& archive, std::uint8_t& value);
hvArchive& mkSerializeString(hvArchive& archive, std::string& text);
hvArchive& mkSerializeSetArray(hvArchive& archive, mkSetArray& sets);
hvArchive& mkSerializeByteVector(hvArchive& archive, std::vector<std::uint8_t>& bytes);
// The type byte, then the object's body.
void mkWriteObject(mkObject& object, hvArchive& archive);
// The object of the next type byte with its body loaded (owned by the caller); a type the factory does
// not know, or a body that cannot be read, throws std::runtime_error.
mkObject* mkReadObject(hvArchive& archive);
// An empty object of the type code (1 atom, 2 query atom, 3 superatom, 4 delocalised-system atom, 5 bond,
// 6 query bond, 7 molecule, 8 reaction, 11 variable-attachment atom, 12 3D geometry object); any other code
// throws std::runtime_error("Bad mol format (unknown type)").
mkObject* mkNewObjectOfType(unsigned type);
mkQueryBond* mkNewQueryBond();

// Field routines of the record bodies, both directions.
void mkSerializeU8(hvArchive& archive, std::int32_t& value);
void mkSerializeS8(hvArchive& archive, std::int32_t& value);
void mkSerializeS16(hvArchive& archive, std::int32_t& value);
void mkSerializeU16(hvArchive& archive, std::int32_t& value);
void mkSerializeU32(hvArchive& archive, std::uint32_t& value);
void mkSerializeS32(hvArchive& archive, std::int32_t& value);
void mkSerializeReal(hvArchive& archive, double& value);
// Throws std::runtime_error("Serialization overflow").
[[noreturn]] void mkSerializationOverflow();
