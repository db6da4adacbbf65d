/*
 * Builds the tree of reports, bands and components and finds things in it. Lookups of pipelines
 * and handlers start at the report asked and climb through parent_, so a binding in a sub-report
 * hides one of the same name above it; component searches go down through bands() and
 * forEachComponent() instead. Drill-down toggles are kept in the root report whichever report of
 * the tree is asked. The six fixed bands must never be null, because bands() hands out raw
 * pointers that the walks dereference unchecked.
 */
#include "platform/report/Report.h"

bool ReportComponent::isDataAware() const {
    switch (kind) {
        case ComponentKind::DBText:
        case ComponentKind::DBMemo:
        case ComponentKind::DBRichText:
        case ComponentKind::DBImage:
        case ComponentKind::DBBarcode:
        case ComponentKind::Calc:
            return true;
        default:
            return false;
    }
}

bool ReportComponent::isTextual() const {
    switch (kind) {
        case ComponentKind::Label:
        case ComponentKind::DBText:
        case ComponentKind::Memo:
        case ComponentKind::DBMemo:
        case ComponentKind::RichText:
        case ComponentKind::DBRichText:
        case ComponentKind::Calc:
        case ComponentKind::SystemVariable:
            return true;
        default:
            return false;
    }
}

Report::Report() {
    clear();
}

Report::~Report() = default;

// Fresh bands replace the old ones, so band and component pointers taken earlier dangle after this
// call. Handlers, bound pipelines, the parent link and the output settings are left alone.
void Report::clear() {
    title = std::make_unique<ReportBand>(BandKind::Title);
    pageHeader = std::make_unique<ReportBand>(BandKind::PageHeader);
    columnHeader = std::make_unique<ReportBand>(BandKind::ColumnHeader);
    detail = std::make_unique<ReportBand>(BandKind::Detail);
    summary = std::make_unique<ReportBand>(BandKind::Summary);
    pageFooter = std::make_unique<ReportBand>(BandKind::PageFooter);
    groups.clear();
    searchFields.clear();
    pipelineName.clear();
    masterFields.clear();
    detailFields.clear();
    drillToggles_.clear();
    name.clear();
    page = PageSetup();
    detailColumns = 1;
    columnWidth = 0;
    twoPass = false;
}

Report &Report::root() {
    return parent_ ? parent_->root() : *this;
}

void Report::toggleDrillDown(const QString &key) {
    QSet<QString> &toggles = root().drillToggles_;
    // remove() tells whether the key was there, so a second click on the same row takes the key
    // out again and restores the starting state.
    if (!toggles.remove(key))
        toggles.insert(key);
}

void Report::setDrillDownsExpanded(bool expanded) {
    // A toggle counts relative to the expanded flag, so an old one would show its row the opposite
    // way to the state set below.
    root().drillToggles_.clear();
    forEachComponent([&](ReportComponent &c) {
        if (c.kind == ComponentKind::SubReport && !c.drillDown.isEmpty())
            c.expanded = expanded;
    });
}

void Report::bindPipeline(ReportPipeline *pipeline) {
    if (!pipeline)
        return;
    // The upper-cased name is the key, so binding another pipeline whose name differs only in case
    // replaces the first.
    pipelines_.insert(pipeline->name().toUpper(), pipeline);
}

ReportPipeline *Report::pipeline(const QString &name) const {
    if (ReportPipeline *p = pipelines_.value(name.toUpper()))
        return p;
    return parent_ ? parent_->pipeline(name) : nullptr;
}

Report &Report::createSubReport(ReportComponent &component) {
    // A sub-report the component already had is destroyed here, so references to it end. The page
    // setup is copied, and later changes to this report's page do not reach the child.
    component.subReport = std::make_unique<Report>();
    component.subReport->parent_ = this;
    component.subReport->page = page;
    return *component.subReport;
}

QStringList Report::pipelineNames() const {
    QStringList names = parent_ ? parent_->pipelineNames() : QStringList();
    for (const ReportPipeline *p : pipelines_)
        if (!names.contains(p->name(), Qt::CaseInsensitive))
            names << p->name();
    names.sort(Qt::CaseInsensitive);
    return names;
}

const ComponentHandlers *Report::componentHandlers(const QString &name) const {
    // Unlike pipeline names, handler names match by exact case. The nearest report with an entry
    // supplies the whole set; handlers from two levels are not merged.
    auto it = componentHandlers_.constFind(name);
    if (it != componentHandlers_.constEnd())
        return &it.value();
    return parent_ ? parent_->componentHandlers(name) : nullptr;
}

const BandHandlers *Report::bandHandlers(const QString &name) const {
    auto it = bandHandlers_.constFind(name);
    if (it != bandHandlers_.constEnd())
        return &it.value();
    return parent_ ? parent_->bandHandlers(name) : nullptr;
}

std::vector<ReportBand *> Report::bands() const {
    std::vector<ReportBand *> out{title.get(), pageHeader.get(), columnHeader.get()};
    // With groups A and B the headers come out A, B and the footers below B, A, so the groups nest
    // around the detail band.
    for (const auto &g : groups) out.push_back(g->header.get());
    out.push_back(detail.get());
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) out.push_back((*it)->footer.get());
    out.push_back(summary.get());
    out.push_back(pageFooter.get());
    return out;
}

namespace {

// The visitor must not add or remove components of the lists being walked, since the loops hold
// iterators into them.
void walk(ReportComponent &c, const std::function<void(ReportComponent &)> &visit) {
    if (c.subReport)
        c.subReport->forEachComponent(visit);
    visit(c);
    for (auto &child : c.children) walk(*child, visit);
}

}  // namespace

void Report::forEachComponent(const std::function<void(ReportComponent &)> &visit) {
    for (ReportBand *band : bands())
        for (auto &c : band->components) walk(*c, visit);
}

std::vector<ReportComponent *> Report::findByName(const QString &name) {
    std::vector<ReportComponent *> out;
    forEachComponent([&](ReportComponent &c) {
        if (c.name == name)
            out.push_back(&c);
    });
    return out;
}

std::vector<ReportComponent *> Report::findByTag(int tag) {
    std::vector<ReportComponent *> out;
    forEachComponent([&](ReportComponent &c) {
        if (c.tag == tag)
            out.push_back(&c);
    });
    return out;
}

ReportBand *Report::findBand(const QString &name) {
    // This report's own bands are all tried before any sub-report, so an outer band wins over an
    // inner one of the same name.
    for (ReportBand *band : bands())
        if (band->name == name)
            return band;
    for (ReportBand *band : bands())
        for (auto &c : band->components)
            if (c->subReport)
                if (ReportBand *b = c->subReport->findBand(name))
                    return b;
    return nullptr;
}
