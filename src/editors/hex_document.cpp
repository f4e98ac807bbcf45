/*
 * Edits a byte sequence held as a piece table with an undo history. The content is pieces_ read in
 * order: each piece is a slice of a shared, unchanging buffer, or a run of zeros when it has no
 * buffer, and length_ is the sum of the piece lengths. Every edit goes through Apply, which clamps
 * the range, has Splice rebuild the piece list, and records an Op with the pieces removed and the
 * pieces added. ops_ before top_ are applied and the ones from top_ on can be redone. Undo and
 * Redo replay an Op with its removed and added pieces swapped.
 */
#include "editors/hex_document.h"

#include <algorithm>
#include <cstring>

namespace editors {

void HexDocument::SetData(Bytes data) {
    length_ = data.size();
    pieces_.clear();
    // An empty buffer makes no piece at all. The history is cleared along with the content.
    if (length_) pieces_.push_back(Piece{length_, 0, std::make_shared<const Bytes>(std::move(data))});
    ops_.clear();
    top_ = 0;
}

// Reading at or past the end copies nothing, and a count that runs past the end is cut to the
// bytes that remain. The result is the number of bytes copied.
uint64_t HexDocument::ReadInto(uint64_t position, uint64_t count, uint8_t* out) const {
    if (position >= length_) return 0;
    count = std::min(count, length_ - position);
    const uint64_t wanted = count;
    uint64_t at = 0;
    for (const Piece& p : pieces_) {
        if (count == 0) break;
        // Pieces that lie wholly before the position are skipped. Because position advances with
        // at, from is nonzero only in the first overlapping piece. Example: pieces of 4 and 6,
        // position 6, count 3: the first piece is skipped (at becomes 4), then from is 2 and take
        // is min(4, 3) = 3.
        if (at + p.length <= position) {
            at += p.length;
            continue;
        }
        uint64_t from = position - at;
        uint64_t take = std::min(p.length - from, count);
        if (p.bytes) std::memcpy(out, p.bytes->data() + p.offset + from, static_cast<size_t>(take));
        else std::memset(out, 0, static_cast<size_t>(take));
        out += take;
        count -= take;
        position += take;
        at += p.length;
    }
    return wanted - count;
}

HexDocument::Bytes HexDocument::Read(uint64_t position, uint64_t count) const {
    if (position >= length_) return {};
    count = std::min(count, length_ - position);
    Bytes out(static_cast<size_t>(count));
    ReadInto(position, count, out.data());
    return out;
}

HexDocument::Range HexDocument::Copy(uint64_t position, uint64_t count) const {
    Range range;
    if (position >= length_) return range;
    count = std::min(count, length_ - position);
    const uint64_t end = position + count;
    uint64_t at = 0;
    for (const Piece& p : pieces_) {
        uint64_t pStart = at, pEnd = at + p.length;
        at = pEnd;
        if (pEnd <= position) continue;
        if (pStart >= end) break;
        uint64_t from = std::max(pStart, position), to = std::min(pEnd, end);
        // The range shares the buffers, and only offsets and lengths are new. Example: a piece
        // spanning 10 to 20 with offset 0, copied from 15 to 18, gives Piece{3, 5}.
        range.pieces_.push_back(Piece{to - from, p.offset + (from - pStart), p.bytes});
    }
    range.length_ = count;
    return range;
}

uint64_t HexDocument::Total(const std::vector<Piece>& pieces) {
    uint64_t total = 0;
    for (const Piece& p : pieces) total += p.length;
    return total;
}

std::vector<HexDocument::Piece> HexDocument::Splice(uint64_t position, uint64_t count,
                                                     const std::vector<Piece>& added) {
    std::vector<Piece> before, removed, after;
    uint64_t at = 0;
    const uint64_t end = position + count;
    for (const Piece& p : pieces_) {
        uint64_t pStart = at, pEnd = at + p.length;
        at = pEnd;
        if (pEnd <= position) {
            before.push_back(p);
            continue;
        }
        if (pStart >= end) {
            after.push_back(p);
            continue;
        }
        // The piece meets the range: keep its head and tail, take out the middle.
        if (pStart < position) before.push_back(Piece{position - pStart, p.offset, p.bytes});
        uint64_t cutFrom = std::max(pStart, position), cutTo = std::min(pEnd, end);
        if (cutTo > cutFrom) removed.push_back(Piece{cutTo - cutFrom, p.offset + (cutFrom - pStart), p.bytes});
        if (pEnd > end) after.push_back(Piece{pEnd - end, p.offset + (end - pStart), p.bytes});
    }
    // Added pieces of length zero are dropped, so the list never gains an empty piece.
    for (const Piece& p : added)
        if (p.length) before.push_back(p);
    before.insert(before.end(), after.begin(), after.end());
    // Everything that can fail is done: from here on nothing throws.
    pieces_.swap(before);
    length_ = length_ - Total(removed) + Total(added);
    return removed;
}

std::vector<HexDocument::Piece> HexDocument::Own(const Bytes& bytes) {
    if (bytes.empty()) return {};
    return {Piece{bytes.size(), 0, std::make_shared<const Bytes>(bytes)}};
}

void HexDocument::Apply(OpType type, uint64_t position, uint64_t count, std::vector<Piece> added) {
    // A position past the end becomes the end, and the count is cut to the bytes that remain. An
    // edit that would remove nothing and add nothing records no Op.
    position = std::min(position, length_);
    count = std::min(count, length_ - position);
    if (count == 0 && Total(added) == 0) return;
    // A new edit drops what could have been redone; room for its record comes first, so that a
    // failure leaves the document as it was.
    ops_.resize(top_);
    ops_.reserve(top_ + 1);
    Op op{type, position, {}, std::move(added)};
    op.removed = Splice(position, count, op.added);
    ops_.push_back(std::move(op));
    top_ = ops_.size();
}

void HexDocument::Insert(uint64_t position, const Bytes& bytes) { Apply(OpType::Insert, position, 0, Own(bytes)); }

void HexDocument::Insert(uint64_t position, const Range& range) {
    Apply(OpType::Insert, position, 0, range.pieces_);
}

void HexDocument::Delete(uint64_t position, uint64_t count) { Apply(OpType::Delete, position, count, {}); }

void HexDocument::Overwrite(uint64_t position, const Bytes& bytes) {
    position = std::min(position, length_);
    // Only the bytes that exist from the position are replaced, and the rest of the new bytes
    // extend the document. Example: with length 10, writing 4 bytes at 8 removes 2 bytes and adds
    // 4, giving length 12.
    Apply(OpType::Overwrite, position, std::min<uint64_t>(bytes.size(), length_ - position), Own(bytes));
}

void HexDocument::Zero(uint64_t position, uint64_t count) {
    position = std::min(position, length_);
    count = std::min(count, length_ - position);
    // A single piece without a buffer stands for count zeros, so no buffer is allocated for them.
    if (count) Apply(OpType::Overwrite, position, count, {Piece{count, 0, nullptr}});
}

void HexDocument::Replace(uint64_t position, uint64_t count, const Bytes& bytes) {
    Apply(OpType::Replace, position, count, Own(bytes));
}

void HexDocument::Replace(uint64_t position, uint64_t count, const Range& range) {
    Apply(OpType::Replace, position, count, range.pieces_);
}

bool HexDocument::Undo() {
    if (!CanUndo()) return false;
    Op& op = ops_[top_ - 1];
    // Undo takes out the span the Op added and puts back the pieces it removed. The step marks the
    // restored span, with a length of at least 1, so undoing a pure insert still marks its
    // position.
    Splice(op.position, Total(op.added), op.removed);
    --top_;
    stepPosition_ = op.position;
    stepLength_ = std::max<uint64_t>(Total(op.removed), 1);
    return true;
}

bool HexDocument::Redo() {
    if (!CanRedo()) return false;
    Op& op = ops_[top_];
    // Redo takes out the span that was put back and adds the Op's pieces again. The step marks the
    // re-added span, with a length of at least 1.
    Splice(op.position, Total(op.removed), op.added);
    ++top_;
    stepPosition_ = op.position;
    stepLength_ = std::max<uint64_t>(Total(op.added), 1);
    return true;
}

}  // namespace editors
