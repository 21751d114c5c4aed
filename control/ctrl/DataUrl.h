// The bodies of "data:" addresses: a protein-databank entry ("PDBID", "=" or ",", the identifier), or inline
// data with an optional MIME type before a comma, base64-encoded for binary formats.
#pragma once

#include <string>
#include <string_view>

// True when the body names a protein-databank entry: at most 19 characters, "PDBID" in any case, then "," or
// "="; `entry` receives the rest.
bool IsPdbEntryBody(std::u16string_view body, std::u16string& entry);
// The identifier of an entry text: the part before a ":" that follows at least one character, trimmed; it
// must be exactly four ASCII letters or digits, as the entry's file name is made from it. Empty otherwise.
std::u16string PdbIdentifierOf(std::u16string_view entry);

// Decodes inline data. A "," at positions 1 to 99 ends the media type: a MIME type, which a filter must
// know (it goes to `mimeType`), and parameters after ";", of which "base64" marks base64 data. Without a
// comma, or with an empty type, the data is the rest and `mimeType` (the control's field) must name a
// filter. The text becomes 8-bit in the ANSI code page (no %-escapes are decoded) and is decoded from base64
// when marked so or for a binary format. False when no filter fits or the data cannot be decoded.
bool DecodeDataBody(std::u16string_view body, std::u16string& mimeType, std::string& bytes);
