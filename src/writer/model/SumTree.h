#pragma once

#include <cstdint>
#include <utility>

namespace Writer {

// A sequence that knows the running sum of its items, with every operation in logarithmic time (a treap).
// A node stays where it is in memory until it is erased. `Item::sum()` gives what an item adds.
template <class Item>
class SumTree {
public:
    using Sum = decltype(std::declval<Item>().sum());

    class Node {
    public:
        Item item;

        Node* next() const { return neighbour(kRight); }
        Node* previous() const { return neighbour(kLeft); }
        // The sum of all items in front of this one.
        Sum before() const
        {
            Sum sum = totalOf(m_child[kLeft]);
            for (const Node* node = this; node->m_parent; node = node->m_parent) {
                if (node->side() == kRight)
                    sum = totalOf(node->m_parent->m_child[kLeft]) + node->m_parent->m_own + sum;
            }
            return sum;
        }

    private:
        friend SumTree;
        Node(Item value, std::uint32_t priority) : item(std::move(value)), m_priority(priority) {}

        int side() const { return m_parent->m_child[kRight] == this ? kRight : kLeft; }
        void total() { m_total = totalOf(m_child[kLeft]) + m_own + totalOf(m_child[kRight]); }
        Node* neighbour(int towards) const
        {
            if (m_child[towards])
                return outermost(m_child[towards], !towards);
            const Node* node = this;
            while (node->m_parent && node->side() == towards)
                node = node->m_parent;
            return node->m_parent;
        }

        Sum m_own{};
        Sum m_total{};
        Node* m_parent = nullptr;
        Node* m_child[2] = {};
        std::uint32_t m_priority;
    };

    SumTree() = default;
    SumTree(const SumTree&) = delete;
    SumTree& operator=(const SumTree&) = delete;
    ~SumTree() { destroy(m_root); }

    Sum total() const { return totalOf(m_root); }
    Node* first() const { return outermost(m_root, kLeft); }
    Node* last() const { return outermost(m_root, kRight); }

    // The first node for which `reached` holds of the sum up to and including it; null when there is none.
    template <class Reached>
    Node* firstWhere(Reached reached) const
    {
        Sum sum{};
        Node* found = nullptr;
        for (Node* node = m_root; node;) {
            const Sum through = sum + totalOf(node->m_child[kLeft]) + node->m_own;
            if (reached(through)) {
                found = node;
                node = node->m_child[kLeft];
            } else {
                sum = through;
                node = node->m_child[kRight];
            }
        }
        return found;
    }

    // The last node for which `holds(sum before it, its own sum)`. The same test is put to whole stretches,
    // and must hold of every stretch with such a node in it.
    template <class Holds>
    Node* lastWhere(Holds holds) const
    {
        return lastWhere(m_root, Sum{}, holds);
    }

    // In front of `next`; at the end when that is null.
    Node* insert(Node* next, Item item)
    {
        m_random = m_random * 1664525 + 1013904223;
        Node* node = new Node(std::move(item), m_random);
        if (next && !next->m_child[kLeft])
            link(next, kLeft, node);
        else if (Node* previous = next ? next->previous() : last())
            link(previous, kRight, node);
        else
            m_root = node;
        while (node->m_parent && node->m_parent->m_priority < node->m_priority)
            raise(node);
        refresh(node);
        return node;
    }

    Item erase(Node* node)
    {
        while (node->m_child[kLeft] && node->m_child[kRight])
            raise(node->m_child[node->m_child[kRight]->m_priority > node->m_child[kLeft]->m_priority]);
        Node* parent = node->m_parent;
        putInPlaceOf(node, node->m_child[node->m_child[kLeft] ? kLeft : kRight]);
        totalUpFrom(parent);
        Item item = std::move(node->item);
        delete node;
        return item;
    }

    // Call after changing what an item adds to the sum.
    void refresh(Node* node)
    {
        node->m_own = node->item.sum();
        totalUpFrom(node);
    }

private:
    static constexpr int kLeft = 0;
    static constexpr int kRight = 1;

    static Sum totalOf(const Node* node) { return node ? node->m_total : Sum{}; }
    static Node* outermost(Node* node, int side)
    {
        while (node && node->m_child[side])
            node = node->m_child[side];
        return node;
    }
    static void totalUpFrom(Node* node)
    {
        for (; node; node = node->m_parent)
            node->total();
    }
    static void link(Node* parent, int side, Node* child)
    {
        parent->m_child[side] = child;
        if (child)
            child->m_parent = parent;
    }
    static void destroy(Node* node)
    {
        if (!node)
            return;
        destroy(node->m_child[kLeft]);
        destroy(node->m_child[kRight]);
        delete node;
    }
    template <class Holds>
    static Node* lastWhere(Node* node, const Sum& before, Holds& holds)
    {
        if (!node || !holds(before, node->m_total))
            return nullptr;
        const Sum beforeNode = before + totalOf(node->m_child[kLeft]);
        if (Node* found = lastWhere(node->m_child[kRight], beforeNode + node->m_own, holds))
            return found;
        return holds(beforeNode, node->m_own) ? node : lastWhere(node->m_child[kLeft], before, holds);
    }

    void putInPlaceOf(Node* old, Node* node)
    {
        if (old->m_parent) {
            link(old->m_parent, old->side(), node);
        } else {
            m_root = node;
            if (node)
                node->m_parent = nullptr;
        }
    }
    // Rotates the node above its parent.
    void raise(Node* node)
    {
        Node* parent = node->m_parent;
        const int side = node->side();
        putInPlaceOf(parent, node);
        link(parent, side, node->m_child[!side]);
        link(node, !side, parent);
        parent->total();
        node->total();
    }

    Node* m_root = nullptr;
    std::uint32_t m_random = 1;
};

} // namespace Writer
