#pragma once

// Whether a table of recent texts earns its keep. A column whose texts
// repeat (names, types) is looked up with profit; one whose texts seldom
// do (descriptions) is judged once, after TrialLookups lookups, and given
// up when under a quarter of them found their text.
class RepeatTrial
{
public:
    static constexpr unsigned TrialLookups = 4096;

    void lookedUp() { ++m_lookups; }
    void found() { ++m_hits; }
    // After a lookup that missed: true once the table is given up.
    bool givenUp()
    {
        if (!m_judged && m_lookups >= TrialLookups) {
            m_judged = true;
            m_off = m_hits < m_lookups / 4;
        }
        return m_off;
    }
    bool off() const { return m_off; }

private:
    unsigned m_lookups = 0;
    unsigned m_hits = 0;
    bool m_judged = false;
    bool m_off = false;
};
