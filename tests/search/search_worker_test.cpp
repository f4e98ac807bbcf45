// The search worker: its messages to a window, a stop, and a start while a search runs.
#include "search/search_worker.h"

#include <gtest/gtest.h>


#include "test_support.h"

namespace {

// Keeps what the worker sends, copying each hit as the result pane must.
class Receiver {
public:
    struct Message {
        UINT id;
        std::wstring keyPath, name, text;
    };

    HWND Hwnd() const { return window_.Hwnd(); }
    const std::vector<Message>& Messages() const { return messages_; }
    size_t Count(UINT id) const {
        size_t n = 0;
        for (const Message& m : messages_) n += m.id == id;
        return n;
    }

private:
    bool Take(UINT id, LPARAM lParam) {
        if (id < search::kMsgSearchStarted || id > search::kMsgSearchFinished) return false;
        Message m{id, {}, {}, {}};
        if (id == search::kMsgSearchHit) {
            const auto* hit = reinterpret_cast<const search::Hit*>(lParam);
            m.keyPath = hit->keyPath;
            m.name = hit->name;
        } else if (id == search::kMsgSearchFinished) {
            m.text = reinterpret_cast<const wchar_t*>(lParam);
        }
        messages_.push_back(m);
        return true;
    }
    std::vector<Message> messages_;
    test::MessageWindow window_{[this](UINT id, WPARAM, LPARAM lParam) { return Take(id, lParam); }};
};

class SearchWorkerTest : public ::testing::Test {
protected:
    void TearDown() override { search::StopSearch(); }
    search::SearchOptions Options(const std::wstring& text) {
        search::SearchOptions o;
        o.text = text;
        o.startPath = scratch.Path();
        return o;
    }
    // `keys` keys, each with a value whose name holds the text.
    void Fill(int keys) {
        for (int i = 0; i < keys; ++i)
            ASSERT_TRUE(test::SetText(scratch.Handle(), L"k" + std::to_wstring(i), L"a needle", L""));
    }
    test::ScratchKey scratch{L"search worker"};
    Receiver receiver;
};

TEST_F(SearchWorkerTest, StartHitsAndEnd) {
    Fill(3);
    ASSERT_TRUE(search::StartSearch(Options(L"Needle"), THREAD_PRIORITY_NORMAL, receiver.Hwnd()));
    ASSERT_TRUE(test::PumpUntil([&] { return receiver.Count(search::kMsgSearchFinished) > 0; }));
    const auto& m = receiver.Messages();
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m.front().id, search::kMsgSearchStarted);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m[1 + i].id, search::kMsgSearchHit);
        EXPECT_EQ(m[1 + i].keyPath, scratch.Path() + L"\\k" + std::to_wstring(i));
        EXPECT_EQ(m[1 + i].name, L"a needle");
    }
    EXPECT_EQ(m.back().id, search::kMsgSearchFinished);
    EXPECT_EQ(m.back().text, L"Needle");
    // The worker ends by itself after the end message.
    EXPECT_TRUE(test::PumpUntil([] { return !search::SearchRunning(); }, 5000));
}

TEST_F(SearchWorkerTest, AnUnopenableStartKeyEndsWithoutHits) {
    search::SearchOptions o = Options(L"x");
    o.startPath += L"\\missing";
    ASSERT_TRUE(search::StartSearch(o, THREAD_PRIORITY_NORMAL, receiver.Hwnd()));
    ASSERT_TRUE(test::PumpUntil([&] { return receiver.Count(search::kMsgSearchFinished) > 0; }));
    EXPECT_EQ(receiver.Messages().size(), 2u);
}

// The stop clears the flag and waits for the worker while handling what it still sends; the
// stopped search sends no end message and nothing after the stop returns.
TEST_F(SearchWorkerTest, AStopSendsNoEndMessage) {
    const int keys = 400;
    Fill(keys);
    ASSERT_TRUE(search::StartSearch(Options(L"needle"), THREAD_PRIORITY_NORMAL, receiver.Hwnd()));
    ASSERT_TRUE(test::PumpUntil([&] { return receiver.Count(search::kMsgSearchHit) > 0; }));
    search::StopSearch();
    EXPECT_FALSE(search::SearchRunning());
    const size_t seen = receiver.Messages().size();
    test::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(receiver.Messages().size(), seen);
    EXPECT_EQ(receiver.Count(search::kMsgSearchFinished), 0u);
    EXPECT_LT(receiver.Count(search::kMsgSearchHit), static_cast<size_t>(keys));
}

// While a search runs a second start is refused; after a stop the next one runs in full.
TEST_F(SearchWorkerTest, OneSearchAtATime) {
    Fill(2);
    // The first worker waits in its start message until this thread handles messages.
    ASSERT_TRUE(search::StartSearch(Options(L"needle"), THREAD_PRIORITY_NORMAL, receiver.Hwnd()));
    EXPECT_TRUE(search::SearchRunning());
    EXPECT_FALSE(search::StartSearch(Options(L"other"), THREAD_PRIORITY_NORMAL, receiver.Hwnd()));
    search::StopSearch();
    // The stop handled the start message; the stopped search searched nothing.
    EXPECT_EQ(receiver.Count(search::kMsgSearchStarted), 1u);
    EXPECT_EQ(receiver.Count(search::kMsgSearchHit), 0u);
    EXPECT_EQ(receiver.Count(search::kMsgSearchFinished), 0u);

    ASSERT_TRUE(search::StartSearch(Options(L"needle"), THREAD_PRIORITY_NORMAL, receiver.Hwnd()));
    ASSERT_TRUE(test::PumpUntil([&] { return receiver.Count(search::kMsgSearchFinished) > 0; }));
    EXPECT_EQ(receiver.Count(search::kMsgSearchHit), 2u);
}

}  // namespace
