// The store of ring-system templates: ready-made 3D coordinates of ring systems, found through a key index
// ("Ring Template Index.bin") whose keys are hashes of the ring system's canonical code text and whose values
// are offsets of template records in "Ring Templates.bin". One store per process, made by the parameter set
// when it loads a data folder; the index is read at once. Diagnostics go to standard output only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class vrtRingTemplate {
public:
    // Stores both paths and reads the index at once; a failed read leaves both maps empty.
    vrtRingTemplate(const std::string& templatesPath, const std::string& indexPath);
    virtual ~vrtRingTemplate();

    vrtRingTemplate(const vrtRingTemplate&) = delete;
    vrtRingTemplate& operator=(const vrtRingTemplate&) = delete;

    void SetPaths(const std::string& templatesPath, const std::string& indexPath);

    // Reads the index file into the key maps. True when the file was read whole and the primary map holds
    // exactly the file's record count. A file that cannot be opened, is shorter than its header and its
    // count of records say, or names a hash kind that does not exist fails with a line on standard output
    // naming the file and leaves both maps empty. Records whose key was seen before are dropped (the first
    // offset wins); the keys read stay, but the load answers false after printing the size-mismatch line.
    bool LoadIndex();
    // Reads an index held in memory, as LoadIndex reads the file; `name` goes into the messages.
    bool LoadIndexBytes(std::string_view bytes, const std::string& name);
    void ClearIndex();

    const std::map<std::int32_t, std::int32_t>& GetPrimaryKeys() const { return primaryKeys_; }
    const std::map<std::int32_t, std::int32_t>& GetSecondaryKeys() const { return secondaryKeys_; }
    std::int32_t GetPrimaryHashKind() const { return primaryHashKind_; }
    std::int32_t GetSecondaryHashKind() const { return secondaryHashKind_; }
    std::uint16_t GetRingCodeVersion() const { return ringCodeVersion_; }
    const std::string& GetTemplatesPath() const { return templatesPath_; }
    const std::string& GetIndexPath() const { return indexPath_; }

private:
    std::map<std::int32_t, std::int32_t> primaryKeys_;
    std::map<std::int32_t, std::int32_t> secondaryKeys_;
    std::string templatesPath_;
    std::string indexPath_;
    std::int32_t primaryHashKind_ = 0;
    std::int32_t secondaryHashKind_ = 0;
    std::uint16_t ringCodeVersion_ = 0;
    // A data folder without an index is said once, not on every retry.
    bool toldMissingIndex_ = false;
};

// The nine string hashes that key the index, over the text's bytes taken as signed values; kind 1 to 9, the
// result masked to 31 bits. -1 for a kind outside 1 to 9.
std::int32_t RingCodeHash(std::int32_t kind, std::string_view text);

// The process-wide store; null until a data folder is loaded by the control's parameter set.
extern vrtRingTemplate* gRingTemplates;
