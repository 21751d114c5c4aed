// Small vectors of the structure-building code: VrtStaticVector keeps up to N elements inline, with no heap
// storage; VrtStaticVectorWithBackup moves to heap storage when an (N+1)-th element arrives and stays there
// until it is cleared or resized to 0. The model's bond lists and the renderer's property stack use them
// beside the structure builder, so the template lives with the model, below the force-field code.
#pragma once

#include <vector>

template <class T, int N> class VrtStaticVector {
public:
    VrtStaticVector() : m_items() {}
    virtual ~VrtStaticVector() = default;

    // Count and elements copied one by one through the source's element access.
    virtual VrtStaticVector& Assign(const VrtStaticVector& other) {
        const int n = other.GetSize();
        Resize(n);
        for (int i = 0; i < n; ++i)
            At(i) = other.At(i);
        return *this;
    }
    virtual const T& At(int i) const { return m_items[i]; }
    virtual T& At(int i) { return m_items[i]; }
    // Growing empties the slots from the old size on first; shrinking leaves the values in place. Inline
    // storage only: counts above N are cut to N, negative ones to 0.
    virtual void Resize(int n) {
        if (n < 0) n = 0;
        if (n > N) n = N;
        if (n > m_count) ZeroFrom(m_count);
        m_count = n;
    }
    virtual int GetSize() const { return m_count; }
    virtual bool IsEmpty() const { return GetSize() == 0; }
    virtual void Clear() { Resize(0); }
    // Inline storage only: a value pushed onto a full vector is dropped.
    virtual void PushBack(const T& value) {
        if (m_count < N) m_items[m_count++] = value;
    }
    virtual void Add(const T& value) { PushBack(value); }
    virtual T& Back() { return At(GetSize() - 1); }
    virtual void PopBack() {
        if (GetSize() > 0) Resize(GetSize() - 1);
    }
    // Removes element i keeping the order of the rest; an index outside the elements changes nothing.
    virtual void Erase(int i) {
        if (i < 0 || i >= m_count) return;
        for (int k = i; k + 1 < m_count; ++k)
            m_items[k] = m_items[k + 1];
        PopBack();
    }
    // Sets the inline slots from i to the end of the capacity to the empty value (zero for numbers and
    // pointers).
    virtual void ZeroFrom(int i) {
        for (int k = i < 0 ? 0 : i; k < N; ++k)
            m_items[k] = T();
    }

    // The short name of GetSize that the model code uses.
    int Size() const { return GetSize(); }
    // Convenience for range-for over the elements.
    T* begin() { return Size() ? &At(0) : nullptr; }
    T* end() { return Size() ? &At(0) + Size() : nullptr; }
    const T* begin() const { return Size() ? &At(0) : nullptr; }
    const T* end() const { return Size() ? &At(0) + Size() : nullptr; }
    T& operator[](int i) { return At(i); }
    const T& operator[](int i) const { return At(i); }

protected:
    int m_count = 0;
    T m_items[N];
};

template <class T, int N> class VrtStaticVectorWithBackup : public VrtStaticVector<T, N> {
    using Base = VrtStaticVector<T, N>;

public:
    T& At(int i) override { return m_spilled ? m_heap[i] : this->m_items[i]; }
    const T& At(int i) const override { return m_spilled ? m_heap[i] : this->m_items[i]; }
    void Resize(int n) override {
        if (n < 0) n = 0;
        if (n == 0) {
            m_spilled = false;
            std::vector<T>().swap(m_heap);
            this->m_count = 0;
            return;
        }
        if (n > N && !m_spilled) Spill();
        if (m_spilled) {
            m_heap.resize(static_cast<std::size_t>(n), T());
            this->m_count = n;
        } else {
            Base::Resize(n);
        }
    }
    void PushBack(const T& value) override {
        if (!m_spilled && this->m_count == N) Spill();
        if (m_spilled) {
            m_heap.push_back(value);
            ++this->m_count;
        } else {
            this->m_items[this->m_count++] = value;
        }
    }
    void Erase(int i) override {
        if (i < 0 || i >= this->m_count) return;
        if (!m_spilled) {
            Base::Erase(i);
            return;
        }
        m_heap.erase(m_heap.begin() + i);
        this->m_count = static_cast<int>(m_heap.size());
    }

    // Spilled flag, then the heap vector and count, or the inline elements.
    virtual void AssignFrom(const VrtStaticVectorWithBackup& other) {
        if (this == &other) return;
        m_spilled = other.m_spilled;
        if (m_spilled) {
            m_heap = other.m_heap;
        } else {
            std::vector<T>().swap(m_heap);
            for (int k = 0; k < N; ++k)
                this->m_items[k] = other.m_items[k];
        }
        this->m_count = other.m_count;
    }
    // Copies the inline elements into the heap vector; later operations work on the heap vector.
    virtual void Spill() {
        if (m_spilled) return;
        m_heap.assign(this->m_items, this->m_items + this->m_count);
        m_spilled = true;
    }

    bool IsSpilled() const { return m_spilled; }

private:
    bool m_spilled = false;
    std::vector<T> m_heap;
};
