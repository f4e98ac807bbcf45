/*
 * Checks HexDocument's editing and history against expected bytes. Each test loads bytes with
 * SetData and then calls Insert, Delete, Overwrite, Replace or Zero, reading the results back with
 * Read, All and Length. Undo and Redo walk the edit history in order, and any new edit drops
 * whatever could have been redone. The last test runs random edits side by side with a plain
 * vector that models them.
 */
#include "editors/hex_document.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

using Bytes = editors::HexDocument::Bytes;

TEST(HexDocument, EmptyValueIsAnEmptyDocument) {
    editors::HexDocument doc;
    doc.SetData({});
    EXPECT_EQ(doc.Length(), 0u);
    EXPECT_FALSE(doc.CanUndo());
    doc.Insert(0, {7});
    EXPECT_EQ(doc.All(), (Bytes{7}));
    doc.Undo();
    EXPECT_EQ(doc.Length(), 0u);
}

// Copies are held by reference and zeros take no room: a terabyte of data made by doubling a
// 16 MiB source is copied, pasted, zeroed and undone without memory for its bytes.
TEST(HexDocument, HugeRangesNeedNoRoomForTheirBytes) {
    const uint64_t start = 1u << 24;
    Bytes source(static_cast<size_t>(start));
    // Each source byte is i % 251 + 1, in 1..251, so no source byte is zero and zeroed bytes stand
    // out later.
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i % 251 + 1);
    editors::HexDocument doc;
    doc.SetData(source);
    // Each pass appends a copy of the whole document and so doubles its length: 16 passes take
    // 2^24 to 2^40.
    while (doc.Length() < (1ull << 40)) {
        editors::HexDocument::Range all = doc.Copy(0, doc.Length());
        doc.Insert(doc.Length(), all);
    }
    EXPECT_EQ(doc.Length(), 1ull << 40);
    // Every appended copy ends with the source's tail, so the document's last three bytes are the
    // source's last three.
    EXPECT_EQ(doc.Read(doc.Length() - 3, 3), (Bytes{source[start - 3], source[start - 2], source[start - 1]}));
    // Zero(5, len - 10) clears bytes 5 through len - 6. Bytes 3 and 4 keep source values 4 and 5,
    // and byte len - 5 keeps source[start - 5].
    doc.Zero(5, doc.Length() - 10);
    EXPECT_EQ(doc.Read(3, 4), (Bytes{4, 5, 0, 0}));
    EXPECT_EQ(doc.Read(doc.Length() - 6, 2), (Bytes{0, source[start - 5]}));
    editors::HexDocument::Range huge = doc.Copy(1, doc.Length() - 1);
    // Byte 0 is replaced by len - 1 bytes, so the length becomes (2^40 - 1) + (2^40 - 1) = 2^41 -
    // 2.
    doc.Replace(0, 1, huge);
    EXPECT_EQ(doc.Length(), (1ull << 41) - 2);
    // The two undos reverse Replace and then Zero, bringing byte 5 back.
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Read(5, 1), (Bytes{source[5]}));
    EXPECT_EQ(doc.Length(), 1ull << 40);
}

TEST(HexDocument, EditsUndoAndRedo) {
    editors::HexDocument doc;
    doc.SetData({1, 2, 3, 4});
    doc.Insert(2, {9, 9});
    EXPECT_EQ(doc.All(), (Bytes{1, 2, 9, 9, 3, 4}));
    doc.Delete(0, 1);
    EXPECT_EQ(doc.All(), (Bytes{2, 9, 9, 3, 4}));
    // Byte 4 is overwritten and byte 5 is appended, taking the length from 5 to 6.
    doc.Overwrite(4, {7, 8});  // runs past the end: grows
    EXPECT_EQ(doc.All(), (Bytes{2, 9, 9, 3, 7, 8}));
    doc.Replace(1, 2, {5});
    EXPECT_EQ(doc.All(), (Bytes{2, 5, 3, 7, 8}));
    // Read is clipped at the end: from 3 on five bytes it returns only two, and from past the end
    // it returns nothing.
    EXPECT_EQ(doc.Read(3, 10), (Bytes{7, 8}));
    EXPECT_TRUE(doc.Read(99, 1).empty());

    // These reverse Replace, Overwrite and Delete, in that order.
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.All(), (Bytes{1, 2, 9, 9, 3, 4}));
    EXPECT_TRUE(doc.CanRedo());
    // An edit after three undos drops what could have been redone.
    doc.Insert(0, {6});
    EXPECT_FALSE(doc.CanRedo());
    EXPECT_EQ(doc.All(), (Bytes{6, 1, 2, 9, 9, 3, 4}));
    // Undoing all leaves the SetData bytes; the two redos replay only Insert(2) and Insert(0),
    // because the dropped edits are gone.
    while (doc.Undo()) {}
    EXPECT_EQ(doc.All(), (Bytes{1, 2, 3, 4}));
    EXPECT_FALSE(doc.Undo());
    ASSERT_TRUE(doc.Redo());
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.All(), (Bytes{6, 1, 2, 9, 9, 3, 4}));
    EXPECT_FALSE(doc.Redo());
}

// Many random edits against a plain byte vector; undoing them all gives the start back and
// redoing them all gives the end again.
TEST(HexDocument, AgreesWithAPlainVectorThroughUndoAndRedo) {
    // The fixed seed makes the edit sequence repeat from run to run.
    std::mt19937 random(1234);
    Bytes start(300);
    for (size_t i = 0; i < start.size(); ++i) start[i] = static_cast<uint8_t>(i);
    editors::HexDocument doc;
    doc.SetData(start);
    Bytes model = start;
    for (int step = 0; step < 400; ++step) {
        // pos may equal the size, so inserts and overwrites can append.
        uint64_t pos = random() % (model.size() + 1);
        Bytes bytes(random() % 5 + 1);
        for (auto& b : bytes) b = static_cast<uint8_t>(random());
        switch (random() % 4) {
        case 0:
            doc.Insert(pos, bytes);
            model.insert(model.begin() + static_cast<long>(pos), bytes.begin(), bytes.end());
            break;
        case 1: {
            // n is clamped so the deletion stays inside the model.
            uint64_t n = std::min<uint64_t>(random() % 6, model.size() - pos);
            // Deletes that would leave no bytes are skipped.
            if (model.size() - n == 0) break;
            doc.Delete(pos, n);
            model.erase(model.begin() + static_cast<long>(pos), model.begin() + static_cast<long>(pos + n));
            break;
        }
        case 2:
            doc.Overwrite(pos, bytes);
            // Mirrors Overwrite's growth: bytes past the end are pushed onto the model.
            for (size_t i = 0; i < bytes.size(); ++i) {
                if (pos + i < model.size()) model[pos + i] = bytes[i];
                else model.push_back(bytes[i]);
            }
            break;
        default: {
            uint64_t n = std::min<uint64_t>(random() % 4, model.size() - pos);
            doc.Replace(pos, n, bytes);
            model.erase(model.begin() + static_cast<long>(pos), model.begin() + static_cast<long>(pos + n));
            model.insert(model.begin() + static_cast<long>(pos), bytes.begin(), bytes.end());
            break;
        }
        }
        ASSERT_EQ(doc.Length(), model.size()) << step;
    }
    EXPECT_EQ(doc.All(), model);
    // Undoing every step must restore the exact starting bytes.
    while (doc.Undo()) {}
    EXPECT_EQ(doc.All(), start);
    while (doc.Redo()) {}
    EXPECT_EQ(doc.All(), model);
}

}  // namespace
