// The bytes a hex editor edits: a piece table over a private copy of the data, with 64-bit
// positions and a list of operations that can be undone and redone. Plain C++.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace editors {

class HexDocument {
    struct Piece {
        uint64_t length;
        uint64_t offset;                     // in its bytes
        std::shared_ptr<const std::vector<uint8_t>> bytes;  // none: a run of zeros
    };

public:
    using Bytes = std::vector<uint8_t>;
    enum class OpType { Insert = 0, Delete = 1, Overwrite = 2, Replace = 3 };

    // A range of a document held by reference: the bytes it covers are never copied, and no
    // later edit of any document changes them.
    class Range {
    public:
        uint64_t Length() const { return length_; }

    private:
        friend class HexDocument;
        std::vector<Piece> pieces_;
        uint64_t length_ = 0;
    };

    HexDocument() = default;
    // The data is copied; empty data is an empty document. The history is dropped.
    void SetData(Bytes data);
    uint64_t Length() const { return length_; }
    Bytes Read(uint64_t position, uint64_t count) const;
    // Copies up to `count` bytes from `position` into `out`; the number copied.
    uint64_t ReadInto(uint64_t position, uint64_t count, uint8_t* out) const;
    Bytes All() const { return Read(0, length_); }
    Range Copy(uint64_t position, uint64_t count) const;

    // Edits; positions beyond the end are taken as the end.
    void Insert(uint64_t position, const Bytes& bytes);
    void Insert(uint64_t position, const Range& range);
    void Delete(uint64_t position, uint64_t count);
    // Writes over the bytes from `position`, growing the data where it runs past the end.
    void Overwrite(uint64_t position, const Bytes& bytes);
    // Writes zeros over `count` bytes from `position` (not past the end), however many.
    void Zero(uint64_t position, uint64_t count);
    void Replace(uint64_t position, uint64_t count, const Bytes& bytes);
    void Replace(uint64_t position, uint64_t count, const Range& range);

    bool CanUndo() const { return top_ > 0; }
    bool CanRedo() const { return top_ < ops_.size(); }
    bool Undo();
    bool Redo();
    // The range the last undo or redo put back (at least one byte wide).
    void LastStep(uint64_t& position, uint64_t& length) const {
        position = stepPosition_;
        length = stepLength_;
    }
    size_t Pieces() const { return pieces_.size(); }

private:
    struct Op {
        OpType type;
        uint64_t position;
        std::vector<Piece> removed;  // what the operation took out
        std::vector<Piece> added;    // what it put in
    };
    static uint64_t Total(const std::vector<Piece>& pieces);
    // Takes `count` bytes out at `position`, puts `added` in, returns what was taken out.
    std::vector<Piece> Splice(uint64_t position, uint64_t count, const std::vector<Piece>& added);
    void Apply(OpType type, uint64_t position, uint64_t count, std::vector<Piece> added);
    static std::vector<Piece> Own(const Bytes& bytes);

    std::vector<Piece> pieces_;
    uint64_t length_ = 0;
    std::vector<Op> ops_;
    size_t top_ = 0;
    uint64_t stepPosition_ = 0, stepLength_ = 1;
};

}  // namespace editors
