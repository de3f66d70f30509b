// One event of the extended string grid: a list of rules that the grid asks in turn. Rules are
// added, never assigned, so the grid link's rules and a page's rules combine whichever is set
// first. The grid asks them by their order (first, then normal, then last), and within one order
// in the order they were added:
// - rtFirst: the grid link's base rules (it decides from the bound value: may the cell be edited,
//   may the cursor move, which editor, which border);
// - rtNormal: a page's own rules, which refine what the link decided;
// - rtLast: the grid link's rules that finish what was decided (a read-only grid stays read-only,
//   the marks of notes and changes are drawn over a page's colours, a ticked box is written).
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace fmx {

enum TGridRuleOrder { rtFirst, rtNormal, rtLast };

// What add returns: the rule's number, to remove it again (0 is never a rule).
using TGridRuleId = int;

template <class... Args> class TGridEvent {
public:
    using Handler = std::function<void(Args...)>;

    TGridRuleId add(Handler handler, TGridRuleOrder order = rtNormal) {
        if (!handler) return 0;
        auto rule = std::make_shared<TRule>(TRule{++fLastId, order, std::move(handler)});
        // After every rule of its own order or an earlier one.
        auto at = std::find_if(fRules.begin(), fRules.end(),
                               [order](const std::shared_ptr<TRule>& r) { return r->fOrder > order; });
        fRules.insert(at, std::move(rule));
        return fLastId;
    }
    // Removes the rule; an unknown number (or 0) changes nothing.
    void remove(TGridRuleId id) {
        std::erase_if(fRules, [id](const std::shared_ptr<TRule>& r) {
            if (r->fId != id) return false;
            r->fRemoved = true; // not asked again, even by an asking under way
            return true;
        });
    }
    // Replaces a rule with another of the same order; id becomes the new rule's number.
    void replace(TGridRuleId& id, Handler handler, TGridRuleOrder order = rtNormal) {
        remove(id);
        id = add(std::move(handler), order);
    }
    bool isEmpty() const { return fRules.empty(); }
    explicit operator bool() const { return !fRules.empty(); }
    int count() const { return static_cast<int>(fRules.size()); }

    // Asks every rule in turn.
    void operator()(Args... args) const {
        callWhile([] { return true; }, args...);
    }
    // Asks the rules in turn while keepGoing() holds (checked before each rule): a refused move or
    // an invalid text ends the asking.
    template <class Pred> void callWhile(Pred keepGoing, Args... args) const {
        // A rule may add or remove rules while it runs: the grid asks those there at the start that
        // are still there.
        const std::vector<std::shared_ptr<TRule>> rules = fRules;
        for (const std::shared_ptr<TRule>& r : rules) {
            if (!keepGoing()) return;
            if (!r->fRemoved) r->fHandler(args...);
        }
    }

private:
    struct TRule {
        TGridRuleId fId;
        TGridRuleOrder fOrder;
        Handler fHandler;
        bool fRemoved = false;
    };
    std::vector<std::shared_ptr<TRule>> fRules;
    TGridRuleId fLastId = 0;
};

} // namespace fmx
