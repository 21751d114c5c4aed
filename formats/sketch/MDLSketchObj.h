// The MDL ISIS sketch in memory: a tree of owned records, each with a type code; object records ("$Obj:",
// code 3) carry a kind and own their attribute records, group records ("$BegSketch:", 19) own the records
// up to their end record. One class per kind of record value; every class reads its value from a record
// payload and writes it back in the binary (big- or little-endian) or the text (TGF) form, chosen by the
// process-wide read and write modes. The modes are set for one read or write at a time by the scopes
// below, which put the previous modes back on every exit.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "formats/sketch/SketchStream.h"

class MDLSketchRect;
class PLXObject;

// Read and write modes.
enum : int { kSketchBigEndian = 0, kSketchLittleEndian = 1, kSketchText = 2 };

// The mode the primitive readers and payload constructors decode in.
int SketchReadMode();
// The mode the primitive writers and WriteRecord encode in, and the separator placed between the fields of
// one payload (" " in the text form, empty in the binary forms).
int SketchWriteMode();
const std::string& SketchFieldSeparator();

// Sets the read mode for its lifetime.
class SketchReadModeScope {
public:
    explicit SketchReadModeScope(int mode);
    ~SketchReadModeScope();
    SketchReadModeScope(const SketchReadModeScope&) = delete;
    SketchReadModeScope& operator=(const SketchReadModeScope&) = delete;

private:
    int m_previous;
};

// Sets the write mode and the field separator for its lifetime.
class SketchWriteModeScope {
public:
    explicit SketchWriteModeScope(int mode);
    ~SketchWriteModeScope();
    SketchWriteModeScope(const SketchWriteModeScope&) = delete;
    SketchWriteModeScope& operator=(const SketchWriteModeScope&) = delete;

private:
    int m_previous;
};

// Groups nested deeper than this end the reading with an error.
inline constexpr int kSketchMaxDepth = 256;

class MDLSketchObj {
public:
    explicit MDLSketchObj(std::int32_t typeCode = 0) : type(typeCode) {}
    virtual ~MDLSketchObj();
    MDLSketchObj(const MDLSketchObj&) = delete;
    MDLSketchObj& operator=(const MDLSketchObj&) = delete;

    // The record's bytes with `payload` and, behind it, its children's records, in the write mode. Value
    // classes encode their value and pass it on; callers pass an empty payload.
    virtual std::string WriteRecord(const std::string& payload) const;
    // Shifts point-bearing records (integer coordinates truncated toward zero); others pass it on to their
    // children.
    virtual void Translate(double dx, double dy);
    // Multiplies the coordinates of point-bearing records (a sketch too large for its 16-bit words is
    // brought into range this way); others pass it on to their children.
    virtual void Scale(double factor);

    // ---- Tree ----
    MDLSketchObj* Append(std::unique_ptr<MDLSketchObj> child);
    // As the first child.
    MDLSketchObj* Prepend(std::unique_ptr<MDLSketchObj> child);
    // The first direct child of that type code, or null.
    MDLSketchObj* FindChildByType(std::int32_t code) const;
    // The first direct child object record of that kind, or null.
    MDLSketchObj* FindObjectByKind(std::int32_t kind) const;
    // A new rectangle (type 13) enclosing the record, or null; records in `excluded` count for nothing.
    std::unique_ptr<MDLSketchRect>
    BoundingRect(const std::set<const MDLSketchObj*>* excluded = nullptr) const;

    // ---- Whole sketch ----
    // The children's records in one form: 0 big-endian, 1 little-endian binary, 2 text.
    std::string ToText(int kind) const;

    // ---- Reading ----
    // The next record, or null at the end of the records (Read and the group readers).
    static std::unique_ptr<MDLSketchObj> ReadRecord(SketchStream& stream, bool readNow, bool insideGroup);
    static void ReadChildren(SketchStream& stream, MDLSketchObj& parent, bool readNow);

    // ---- Primitives in the current read mode; a read after the end of the data throws ffBinaryError ----
    static std::int32_t ReadByte(SketchStream& stream);
    static std::int32_t ReadWord(SketchStream& stream);
    static double ReadFloat(SketchStream& stream);
    static std::string ReadString(SketchStream& stream);
    static std::string ReadBytes(SketchStream& stream, std::size_t count);
    // ---- Primitives in the current write mode ----
    static std::string WriteByte(std::int32_t value);
    static std::string WriteWord(std::int32_t value);
    static std::string WriteFloat(double value);
    static std::string WriteString(const std::string& text);

    std::int32_t type;
    std::vector<std::unique_ptr<MDLSketchObj>> children;
};

// A whole sketch (type code 0); its children are the top-level records.
class MDLSketchFile : public MDLSketchObj {
public:
    MDLSketchFile() : MDLSketchObj(0) {}
    // Reads a sketch from the start of the data; the form is recognised from the first bytes. Throws
    // ffBinaryError.
    explicit MDLSketchFile(std::string_view data);
    // The sketch of an exchange document (empty when the object is no document or has no page). Throws the
    // errors of the conversion (ffTextError for a nickname bonded to an attachment point, std::runtime_error
    // "font not found in font table").
    explicit MDLSketchFile(const PLXObject& source);
    // The mode the sketch was read in (1 for one built in memory).
    int ReadModeUsed() const { return m_readMode; }

private:
    int m_readMode = kSketchLittleEndian;
};

// The object record ("$Obj:").
class MDLSketchObjObj : public MDLSketchObj {
public:
    MDLSketchObjObj(std::int32_t typeCode, std::string_view payload);
    MDLSketchObjObj(std::int32_t typeCode, std::int32_t objectKind)
        : MDLSketchObj(typeCode), kind(objectKind) {}
    std::string WriteRecord(const std::string& payload) const override;
    std::int32_t kind = 0;
};

class MDLSketchByte : public MDLSketchObj {
public:
    MDLSketchByte(std::int32_t typeCode, std::string_view payload);
    MDLSketchByte(std::int32_t typeCode, std::int32_t v) : MDLSketchObj(typeCode), value(v) {}
    std::string WriteRecord(const std::string& payload) const override;
    std::int32_t value = 0;
};

class MDLSketchByteQuint : public MDLSketchObj {
public:
    MDLSketchByteQuint(std::int32_t typeCode, std::string_view payload);
    MDLSketchByteQuint(std::int32_t typeCode, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                       std::int32_t e)
        : MDLSketchObj(typeCode), values{a, b, c, d, e} {}
    std::string WriteRecord(const std::string& payload) const override;
    std::int32_t values[5] = {};
};

class MDLSketchWord : public MDLSketchObj {
public:
    MDLSketchWord(std::int32_t typeCode, std::string_view payload);
    MDLSketchWord(std::int32_t typeCode, std::int32_t v) : MDLSketchObj(typeCode), value(v) {}
    std::string WriteRecord(const std::string& payload) const override;
    std::int32_t value = 0;
};

class MDLSketchWordPair : public MDLSketchObj {
public:
    MDLSketchWordPair(std::int32_t typeCode, std::string_view payload);
    MDLSketchWordPair(std::int32_t typeCode, std::int32_t a, std::int32_t b)
        : MDLSketchObj(typeCode), first(a), second(b) {}
    std::string WriteRecord(const std::string& payload) const override;
    std::int32_t first = 0;
    std::int32_t second = 0;
};

// Words to the end of the payload, without a count.
class MDLSketchWords : public MDLSketchObj {
public:
    MDLSketchWords(std::int32_t typeCode, std::string_view payload);
    explicit MDLSketchWords(std::int32_t typeCode) : MDLSketchObj(typeCode) {}
    std::string WriteRecord(const std::string& payload) const override;
    std::vector<std::int32_t> values;
};

// Words behind a count byte.
class MDLSketchCountedWords : public MDLSketchObj {
public:
    MDLSketchCountedWords(std::int32_t typeCode, std::string_view payload);
    explicit MDLSketchCountedWords(std::int32_t typeCode) : MDLSketchObj(typeCode) {}
    std::string WriteRecord(const std::string& payload) const override;
    std::vector<std::int32_t> values;
};

class MDLSketchFloat : public MDLSketchObj {
public:
    MDLSketchFloat(std::int32_t typeCode, std::string_view payload);
    MDLSketchFloat(std::int32_t typeCode, double v) : MDLSketchObj(typeCode), value(v) {}
    std::string WriteRecord(const std::string& payload) const override;
    void Scale(double factor) override;
    double value = 0;
};

class MDLSketchFloatPair : public MDLSketchObj {
public:
    MDLSketchFloatPair(std::int32_t typeCode, std::string_view payload);
    MDLSketchFloatPair(std::int32_t typeCode, double px, double py) : MDLSketchObj(typeCode), x(px), y(py) {}
    std::string WriteRecord(const std::string& payload) const override;
    void Translate(double dx, double dy) override;
    void Scale(double factor) override;
    double x = 0, y = 0;
};

class MDLSketchFloatTriple : public MDLSketchObj {
public:
    MDLSketchFloatTriple(std::int32_t typeCode, std::string_view payload);
    std::string WriteRecord(const std::string& payload) const override;
    double values[3] = {};
};

// Integer coordinates of a fixed number of points: x1, y1, x2, y2, ...
class MDLSketchPoints : public MDLSketchObj {
public:
    std::string WriteRecord(const std::string& payload) const override;
    void Translate(double dx, double dy) override;
    void Scale(double factor) override;
    std::vector<std::int32_t> coords;

protected:
    MDLSketchPoints(std::int32_t typeCode, std::size_t pointCount, std::string_view payload);
    MDLSketchPoints(std::int32_t typeCode, std::vector<std::int32_t> values)
        : MDLSketchObj(typeCode), coords(std::move(values)) {}
};

class MDLSketchPoint : public MDLSketchPoints {
public:
    MDLSketchPoint(std::int32_t typeCode, std::string_view payload) : MDLSketchPoints(typeCode, 1, payload) {}
    MDLSketchPoint(std::int32_t typeCode, std::int32_t x, std::int32_t y)
        : MDLSketchPoints(typeCode, {x, y}) {}
};

class MDLSketchPointPair : public MDLSketchPoints {
public:
    MDLSketchPointPair(std::int32_t typeCode, std::string_view payload)
        : MDLSketchPoints(typeCode, 2, payload) {}
    MDLSketchPointPair(std::int32_t typeCode, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                       std::int32_t y2)
        : MDLSketchPoints(typeCode, {x1, y1, x2, y2}) {}
};

class MDLSketchPointQuad : public MDLSketchPoints {
public:
    MDLSketchPointQuad(std::int32_t typeCode, std::string_view payload)
        : MDLSketchPoints(typeCode, 4, payload) {}
    MDLSketchPointQuad(std::int32_t typeCode, std::vector<std::int32_t> values)
        : MDLSketchPoints(typeCode, std::move(values)) {}
};

// A polygon's points, x and y of each in turn.
class MDLSketchCountedPoints : public MDLSketchObj {
public:
    MDLSketchCountedPoints(std::int32_t typeCode, std::string_view payload);
    explicit MDLSketchCountedPoints(std::int32_t typeCode) : MDLSketchObj(typeCode) {}
    std::string WriteRecord(const std::string& payload) const override;
    void Translate(double dx, double dy) override;
    void Scale(double factor) override;
    std::vector<std::int32_t> coords;
};

// Pairs of points (x1, y1, x2, y2 of each pair in turn) behind a count byte.
class MDLSketchCountedPointPairs : public MDLSketchObj {
public:
    MDLSketchCountedPointPairs(std::int32_t typeCode, std::string_view payload);
    explicit MDLSketchCountedPointPairs(std::int32_t typeCode) : MDLSketchObj(typeCode) {}
    std::string WriteRecord(const std::string& payload) const override;
    void Translate(double dx, double dy) override;
    void Scale(double factor) override;
    std::vector<std::int32_t> values;
};

class MDLSketchRect : public MDLSketchObj {
public:
    MDLSketchRect(std::int32_t typeCode, std::string_view payload);
    MDLSketchRect(std::int32_t typeCode, std::int32_t t, std::int32_t l, std::int32_t b, std::int32_t r)
        : MDLSketchObj(typeCode), top(t), left(l), bottom(b), right(r) {}
    // From a document rectangle (16.16, in the order top, left, bottom, right), normalised.
    static std::unique_ptr<MDLSketchRect> FromFixed(std::int32_t typeCode, std::int32_t top,
                                                    std::int32_t left, std::int32_t bottom,
                                                    std::int32_t right);
    std::string WriteRecord(const std::string& payload) const override;
    void Translate(double dx, double dy) override;
    void Scale(double factor) override;
    // The four sides in the order kept, each as a 16.16 document coordinate (value x 65536 / 10, truncated
    // toward zero and held to the 32-bit range).
    std::array<std::int32_t, 4> ToFixedRect() const;

    std::int32_t top = 0, left = 0, bottom = 0, right = 0;
};

class MDLSketchString : public MDLSketchObj {
public:
    MDLSketchString(std::int32_t typeCode, std::string_view payload);
    MDLSketchString(int /*ignored*/, std::int32_t typeCode, std::string value)
        : MDLSketchObj(typeCode), text(std::move(value)) {}
    std::string WriteRecord(const std::string& payload) const override;
    std::string text;
};

// A payload kept as it was read (edit texts and metafile data).
class MDLSketchPtr : public MDLSketchObj {
public:
    MDLSketchPtr(std::int32_t typeCode, std::string_view payload);
    std::string WriteRecord(const std::string& payload) const override;
    std::string data;
};

class MDLSketchFont : public MDLSketchObj {
public:
    MDLSketchFont(std::int32_t typeCode, std::string_view payload);
    MDLSketchFont(std::int32_t typeCode, std::string fontName, double fontSize, std::int32_t fontStyle)
        : MDLSketchObj(typeCode), name(std::move(fontName)), size(fontSize), style(fontStyle) {}
    std::string WriteRecord(const std::string& payload) const override;
    std::string name;
    double size = 0;
    std::int32_t style = 0;
};

class MDLSketchColor : public MDLSketchObj {
public:
    MDLSketchColor(std::int32_t typeCode, std::string_view payload);
    MDLSketchColor(std::int32_t typeCode, std::int32_t r, std::int32_t g, std::int32_t b)
        : MDLSketchObj(typeCode), red(r), green(g), blue(b) {}
    std::string WriteRecord(const std::string& payload) const override;
    std::int32_t red = 0, green = 0, blue = 0;
};

class MDLSketchArrowSize : public MDLSketchObj {
public:
    MDLSketchArrowSize(std::int32_t typeCode, std::string_view payload);
    // The absolute values of the four numbers.
    MDLSketchArrowSize(std::int32_t typeCode, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
    std::string WriteRecord(const std::string& payload) const override;
    std::int32_t length = 0, width = 0, byte1 = 0, byte2 = 0;
};

class MDLSketchArrowShaftSize : public MDLSketchObj {
public:
    MDLSketchArrowShaftSize(std::int32_t typeCode, std::string_view payload);
    MDLSketchArrowShaftSize(std::int32_t typeCode, double v, std::int32_t b)
        : MDLSketchObj(typeCode), value(v), flag(b) {}
    std::string WriteRecord(const std::string& payload) const override;
    double value = 0;
    std::int32_t flag = 0;
};

// One attachment of an S-group: two words (the first orders the entries), three bytes. Held by value.
class MDLSketchSGroupAtchData : public MDLSketchObj {
public:
    MDLSketchSGroupAtchData(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t e)
        : MDLSketchObj(0), fields{a, b, c, d, e} {}
    MDLSketchSGroupAtchData(const MDLSketchSGroupAtchData& other) : MDLSketchObj(other.type) {
        for (int i = 0; i < 5; ++i)
            fields[i] = other.fields[i];
    }
    MDLSketchSGroupAtchData& operator=(const MDLSketchSGroupAtchData& other) {
        type = other.type;
        for (int i = 0; i < 5; ++i)
            fields[i] = other.fields[i];
        return *this;
    }
    // The encoded fields only.
    std::string WriteRecord(const std::string& payload) const override;
    std::int32_t fields[5] = {};
};

class MDLSketchSGroupNewAtch : public MDLSketchObj {
public:
    static constexpr std::int32_t kType = 164;
    MDLSketchSGroupNewAtch(std::int32_t typeCode, std::string_view payload);
    MDLSketchSGroupNewAtch() : MDLSketchObj(kType) {}
    std::string WriteRecord(const std::string& payload) const override;
    std::int32_t count1 = 0, count2 = 0;
    std::vector<MDLSketchSGroupAtchData> entries;
};

// One R-logic entry: R-group number, occurrence text, rest-H flag, if-then group number. Held by value.
class MDLSketchRLogicData : public MDLSketchObj {
public:
    MDLSketchRLogicData(std::int32_t g, std::string occurrenceText, std::int32_t h, std::int32_t ifThen)
        : MDLSketchObj(0), group(g), occurrence(std::move(occurrenceText)), restH(h), ifThenGroup(ifThen) {}
    MDLSketchRLogicData(const MDLSketchRLogicData& other)
        : MDLSketchObj(other.type), group(other.group), occurrence(other.occurrence), restH(other.restH),
          ifThenGroup(other.ifThenGroup) {}
    MDLSketchRLogicData& operator=(const MDLSketchRLogicData& other) {
        type = other.type;
        group = other.group;
        occurrence = other.occurrence;
        restH = other.restH;
        ifThenGroup = other.ifThenGroup;
        return *this;
    }
    std::string WriteRecord(const std::string& payload) const override;
    std::int32_t group = 0;
    std::string occurrence;
    std::int32_t restH = 0;
    std::int32_t ifThenGroup = 0;
};

class MDLSketchRLogic : public MDLSketchObj {
public:
    MDLSketchRLogic(std::int32_t typeCode, std::string_view payload);
    explicit MDLSketchRLogic(std::int32_t typeCode) : MDLSketchObj(typeCode) {}
    std::string WriteRecord(const std::string& payload) const override;
    std::vector<MDLSketchRLogicData> entries;
};

// ---- Tables of the text form ----
// Tag of a type code ("$Unknown:" without one) and type code of a tag (0 without one).
std::int32_t TagToCode(std::string_view tag);
const std::string& CodeToTag(std::int32_t code);
// Object kind names ("unknown" for a code without one; 0 for a name without one).
std::int32_t KindToCode(std::string_view name);
const std::string& CodeToKind(std::int32_t code);

// ---- Helpers of the converters ----
// A 16.16 length in sketch units: v x 10 / 65536 + 0.5, truncated toward zero (64-bit arithmetic).
std::int32_t SketchUnitsFromFixed(std::int64_t fixed);
// A sketch length in 16.16 document units: trunc(v / 10 x 65536), held to the 32-bit range.
std::int32_t FixedFromSketchUnits(double value);
std::int32_t RadicalCode(std::int32_t radical);
// Computed values truncated toward zero: into a 16-bit field (wrapping as the field does), and into 32 bits
// (saturating; NaN gives the lowest value).
std::uint16_t SketchU16(double value);
std::int32_t SketchI32(double value);
bool IsGenericAtomLabel(std::string_view label);
