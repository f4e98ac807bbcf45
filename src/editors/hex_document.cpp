#include "editors/hex_document.h"

#include <algorithm>

namespace editors {

void HexDocument::SetData(Bytes data) {
    if (data.empty()) data.push_back(0);
    auto source = std::make_shared<const Bytes>(std::move(data));
    length_ = source->size();
    pieces_ = {Piece{length_, 0, source}};
    ops_.clear();
    top_ = 0;
}

HexDocument::Bytes HexDocument::Read(uint64_t position, uint64_t count) const {
    Bytes out;
    if (position >= length_) return out;
    count = std::min(count, length_ - position);
    out.reserve(static_cast<size_t>(count));
    uint64_t at = 0;
    for (const Piece& p : pieces_) {
        if (count == 0) break;
        if (at + p.length <= position) {
            at += p.length;
            continue;
        }
        uint64_t from = position > at ? position - at : 0;
        uint64_t take = std::min(p.length - from, count);
        const uint8_t* begin = p.bytes->data() + p.offset + from;
        out.insert(out.end(), begin, begin + take);
        count -= take;
        position += take;
        at += p.length;
    }
    return out;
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
    uint64_t taken = 0, put = 0;
    for (const Piece& p : removed) taken += p.length;
    for (const Piece& p : added) put += p.length;
    pieces_ = std::move(before);
    for (const Piece& p : added)
        if (p.length) pieces_.push_back(p);
    pieces_.insert(pieces_.end(), after.begin(), after.end());
    length_ = length_ - taken + put;
    return removed;
}

void HexDocument::Apply(OpType type, uint64_t position, uint64_t count, const Bytes& bytes) {
    position = std::min(position, length_);
    count = std::min(count, length_ - position);
    if (count == 0 && bytes.empty()) return;
    Op op;
    op.type = type;
    op.position = position;
    op.added = Piece{bytes.size(), 0, std::make_shared<const Bytes>(bytes)};
    op.removed = Splice(position, count, {op.added});
    // A new edit drops what could have been redone.
    ops_.resize(top_);
    ops_.push_back(std::move(op));
    top_ = ops_.size();
}

void HexDocument::Insert(uint64_t position, const Bytes& bytes) { Apply(OpType::Insert, position, 0, bytes); }

void HexDocument::Delete(uint64_t position, uint64_t count) { Apply(OpType::Delete, position, count, {}); }

void HexDocument::Overwrite(uint64_t position, const Bytes& bytes) {
    position = std::min(position, length_);
    Apply(OpType::Overwrite, position, std::min<uint64_t>(bytes.size(), length_ - position), bytes);
}

void HexDocument::Replace(uint64_t position, uint64_t count, const Bytes& bytes) {
    Apply(OpType::Replace, position, count, bytes);
}

bool HexDocument::Undo() {
    if (!CanUndo()) return false;
    Op& op = ops_[--top_];
    Splice(op.position, op.added.length, op.removed);
    uint64_t restored = 0;
    for (const Piece& p : op.removed) restored += p.length;
    stepPosition_ = op.position;
    stepLength_ = std::max<uint64_t>(restored, 1);
    return true;
}

bool HexDocument::Redo() {
    if (!CanRedo()) return false;
    Op& op = ops_[top_++];
    uint64_t removed = 0;
    for (const Piece& p : op.removed) removed += p.length;
    Splice(op.position, removed, {op.added});
    stepPosition_ = op.position;
    stepLength_ = std::max<uint64_t>(op.added.length, 1);
    return true;
}

}  // namespace editors
