/*
 * Keeps this application's opened files in a desktop bookmark list (XBEL) that other programs may
 * write to as well. A call reads the whole file into a small XML tree, works on the tree and, if
 * it changed something, writes everything back, so nothing of the list stays in memory between
 * calls. A bookmark counts as this application's when its metadata holds an application entry with
 * this name; ownEntries finds and ranks those for listing, trimming and clearing. A list that
 * cannot be opened or parsed is never overwritten.
 */
#include "Tonaro/DocumentControllerRecentFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <optional>
#include <system_error>

namespace tonaro {

namespace {

// These URIs, not the prefixes, identify the two vocabularies: prefixFor compares them with the
// root's xmlns attributes, so a changed character would make it declare a second prefix.
const QString bookmarkNamespace = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString mimeNamespace = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");

// A minimal XML tree, enough to write a document back with everything it held. Names are kept as written
// (namespace processing off), so prefixes and namespace declarations survive unchanged.
struct XmlNode {
    enum class Kind { element, text, cdata, comment, processingInstruction, dtd };
    Kind kind = Kind::element;
    QString name; // element's qualified name, or processing instruction's target
    QString text; // character data, comment, instruction data or DTD
    // Kept as a list rather than a map so that attributes are written back in the order they were
    // read.
    std::vector<std::pair<QString, QString>> attributes;
    std::vector<XmlNode> children;

    static XmlNode element(QString name, std::vector<std::pair<QString, QString>> attributes = {}) {
        XmlNode node;
        node.name = std::move(name);
        node.attributes = std::move(attributes);
        return node;
    }
    static XmlNode characters(QString text) {
        XmlNode node;
        node.kind = Kind::text;
        node.text = std::move(text);
        return node;
    }

    bool isElement() const { return kind == Kind::element; }
    // Without a colon indexOf gives -1, so mid(0) returns the whole name; "bookmark:application"
    // has its colon at 8 and gives "application". This lets searches work whatever prefix a
    // program chose.
    QString localName() const { return name.mid(name.indexOf(QLatin1Char(':')) + 1); }
    // An absent attribute gives nullopt, which stays distinct from one that is present but empty.
    std::optional<QString> attribute(const QString& key) const {
        for (const auto& [name, value] : attributes)
            if (name == key)
                return value;
        return std::nullopt;
    }
    // Changes an existing value in place, so its position among the attributes stays; a new key
    // goes to the end.
    void setAttribute(const QString& key, const QString& value) {
        for (auto& [name, current] : attributes)
            if (name == key) {
                current = value;
                return;
            }
        attributes.emplace_back(key, value);
    }
    // Finds the first direct child with this local name, or nullptr. The pointer leads into
    // `children` and may dangle once that vector grows or shrinks.
    XmlNode* child(const QString& childLocalName) {
        for (auto& node : children)
            if (node.isElement() && node.localName() == childLocalName)
                return &node;
        return nullptr;
    }
};

struct XmlDocument {
    std::vector<XmlNode> nodes; // top level: comments, instructions, DTD and the root element

    // Null when the top level holds no element. Callers in this file dereference the result
    // unchecked, relying on readList to reject such documents and on emptyList to add a root.
    XmlNode* root() {
        for (auto& node : nodes)
            if (node.isElement())
                return &node;
        return nullptr;
    }
};

// What reading the list gave: a document, nothing (no list yet), or a list that must not be touched.
struct ReadOutcome {
    enum class State { parsed, missing, unusable };
    State state = State::missing;
    // Filled for `parsed` alone; the other two states carry an empty document.
    XmlDocument document;
};

// Builds the tree from the token stream with a stack of open elements. An absent or blank file is
// `missing`, so noteOpened may start a new list there; a file that cannot be opened, has malformed
// XML or has another root is `unusable`, which keeps noteOpened from replacing it.
ReadOutcome readList(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return {ReadOutcome::State::missing, {}};
    if (!file.open(QIODevice::ReadOnly))
        return {ReadOutcome::State::unusable, {}};
    QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty())
        return {ReadOutcome::State::missing, {}};

    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    XmlDocument document;
    // Path of unclosed elements, root first. The pointers stay valid while siblings are added,
    // because a node is appended only to the innermost open element, and that vector holds none of
    // the elements on the path.
    std::vector<XmlNode*> open;
    // Adds to the innermost open element, or to the top level when none is open, and returns the
    // stored node, since the one passed in has been moved from.
    auto append = [&](XmlNode node) -> XmlNode* {
        auto& list = open.empty() ? document.nodes : open.back()->children;
        list.push_back(std::move(node));
        return &list.back();
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            XmlNode node = XmlNode::element(reader.qualifiedName().toString());
            // With namespace processing off, xmlns declarations arrive here as ordinary
            // attributes, which is how prefixFor can find them on the root.
            for (const auto& attribute : reader.attributes())
                node.attributes.emplace_back(attribute.qualifiedName().toString(),
                                             attribute.value().toString());
            open.push_back(append(std::move(node)));
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters: {
            XmlNode node = XmlNode::characters(reader.text().toString());
            if (reader.isCDATA())
                node.kind = XmlNode::Kind::cdata;
            // Whitespace outside the root element is not character data of the document.
            if (!open.empty())
                append(std::move(node));
            break;
        }
        case QXmlStreamReader::Comment: {
            XmlNode node;
            node.kind = XmlNode::Kind::comment;
            node.text = reader.text().toString();
            append(std::move(node));
            break;
        }
        case QXmlStreamReader::ProcessingInstruction: {
            XmlNode node;
            node.kind = XmlNode::Kind::processingInstruction;
            node.name = reader.processingInstructionTarget().toString();
            node.text = reader.processingInstructionData().toString();
            append(std::move(node));
            break;
        }
        case QXmlStreamReader::DTD: {
            XmlNode node;
            node.kind = XmlNode::Kind::dtd;
            node.text = reader.text().toString();
            append(std::move(node));
            break;
        }
        // The XML declaration is not stored, as writeList makes its own. A parse error also lands
        // here; atEnd then ends the loop and hasError is checked below.
        default:
            break;
        }
    }
    // A document cut off in the middle counts as an error too, so a half-read tree is never
    // returned as parsed.
    if (reader.hasError() || !document.root() || document.root()->name != QLatin1String("xbel"))
        return {ReadOutcome::State::unusable, {}};
    return {ReadOutcome::State::parsed, std::move(document)};
}

// Writes a node and, for an element, its children depth first. Text was unescaped when read and
// the writer escapes it again, so "&amp;" becomes "&" in the tree and "&amp;" in the file.
void writeNode(QXmlStreamWriter& writer, const XmlNode& node) {
    switch (node.kind) {
    case XmlNode::Kind::element:
        writer.writeStartElement(node.name);
        for (const auto& [name, value] : node.attributes)
            writer.writeAttribute(name, value);
        for (const auto& child : node.children)
            writeNode(writer, child);
        writer.writeEndElement();
        break;
    case XmlNode::Kind::text:
        writer.writeCharacters(node.text);
        break;
    case XmlNode::Kind::cdata:
        writer.writeCDATA(node.text);
        break;
    case XmlNode::Kind::comment:
        writer.writeComment(node.text);
        break;
    case XmlNode::Kind::processingInstruction:
        writer.writeProcessingInstruction(node.name, node.text);
        break;
    case XmlNode::Kind::dtd:
        writer.writeDTD(node.text);
        break;
    }
}

// Replaces the list in one step; false when it could not be written (the old list then stays as it was).
bool writeList(const QString& path, const XmlDocument& document) {
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    // The tree already holds the document's whitespace as text nodes; automatic formatting would
    // add more at each save.
    writer.setAutoFormatting(false);
    writer.writeStartDocument(QStringLiteral("1.0"));
    for (const auto& node : document.nodes) {
        // readList drops whitespace outside the root, so each top-level node is put on a line of
        // its own here.
        writer.writeCharacters(QStringLiteral("\n"));
        writeNode(writer, node);
    }
    writer.writeEndDocument();
    bytes.append('\n');

    // QSaveFile does not create folders, and the list's folder may not exist before the first
    // save.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    // QSaveFile writes to a temporary file and renames it over the list on commit. A failed write
    // is remembered and makes commit return false, so the result of write needs no check of its
    // own.
    return file.commit();
}

XmlDocument emptyList() {
    XmlDocument document;
    XmlNode root =
        XmlNode::element(QStringLiteral("xbel"), {{QStringLiteral("version"), QStringLiteral("1.0")},
                                                  {QStringLiteral("xmlns:bookmark"), bookmarkNamespace},
                                                  {QStringLiteral("xmlns:mime"), mimeNamespace}});
    // This line break becomes the trailing whitespace that noteOpened inserts before, which puts
    // the closing tag of a new list on its own line.
    root.children.push_back(XmlNode::characters(QStringLiteral("\n")));
    document.nodes.push_back(std::move(root));
    return document;
}

// The prefix the root declares for `uri`, declaring `fallback` for it when it has none.
QString prefixFor(XmlNode& root, const QString& uri, const QString& fallback) {
    for (const auto& [name, value] : root.attributes)
        if (name.startsWith(QLatin1String("xmlns:")) && value == uri)
            return name.mid(6);
    QString prefix = fallback;
    // The wanted prefix may already stand for another URI. If "mime" is taken, "mimex" is tried,
    // then "mimexx", until one is free.
    while (root.attribute(QStringLiteral("xmlns:") + prefix))
        prefix += QLatin1Char('x');
    root.attributes.emplace_back(QStringLiteral("xmlns:") + prefix, uri);
    return prefix;
}

// The <application> entry of this application in a bookmark, if any.
XmlNode* ownApplication(XmlNode& bookmark) {
    XmlNode* info = bookmark.child(QStringLiteral("info"));
    if (!info)
        return nullptr;
    for (auto& metadata : info->children) {
        if (!metadata.isElement() || metadata.localName() != QLatin1String("metadata"))
            continue;
        XmlNode* applications = metadata.child(QStringLiteral("applications"));
        if (!applications)
            continue;
        for (auto& application : applications->children)
            if (application.isElement() && application.localName() == QLatin1String("application") &&
                application.attribute(QStringLiteral("name")) ==
                    QLatin1String(DocumentControllerRecentFiles::applicationName))
                return &application;
    }
    return nullptr;
}

// Removes this application's entry from a bookmark; true when the bookmark names no application any more.
bool removeOwnApplication(XmlNode& bookmark) {
    XmlNode* info = bookmark.child(QStringLiteral("info"));
    if (!info)
        return false;
    int remaining = 0;
    bool removed = false;
    for (auto& metadata : info->children) {
        if (!metadata.isElement())
            continue;
        XmlNode* applications = metadata.child(QStringLiteral("applications"));
        if (!applications)
            continue;
        auto& list = applications->children;
        // The index advances only past kept nodes, since an erase moves the next node into the
        // current place. From [space, own, space, other], erasing 1 and then the space at 0 leaves
        // [space, other] with i at 0.
        for (size_t i = 0; i < list.size();) {
            const XmlNode& node = list[i];
            if (node.isElement() && node.localName() == QLatin1String("application") &&
                node.attribute(QStringLiteral("name")) ==
                    QLatin1String(DocumentControllerRecentFiles::applicationName)) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                // Drop the indentation that preceded it as well.
                if (i > 0 && list[i - 1].kind == XmlNode::Kind::text &&
                    list[i - 1].text.trimmed().isEmpty()) {
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i - 1));
                    --i;
                }
                removed = true;
                continue;
            }
            if (node.isElement() && node.localName() == QLatin1String("application"))
                ++remaining;
            ++i;
        }
    }
    // Without `removed`, a bookmark that never named an application would also be reported as
    // deletable.
    return removed && remaining == 0;
}

// Compares the full name, so an element with a prefix, such as "x:bookmark", does not count.
bool isBookmark(const XmlNode& node) {
    return node.isElement() && node.name == QLatin1String("bookmark");
}

QString fileHref(const std::filesystem::path& file) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(file, error);
    return QString::fromUtf8(
        QUrl::fromLocalFile(QString::fromStdString((error ? file : absolute).lexically_normal().string()))
            .toEncoded(QUrl::FullyEncoded));
}

// Bookmarks of other schemes, such as http, have no path and give nullopt.
std::optional<std::filesystem::path> localPath(const QString& href) {
    QUrl url(href);
    if (!url.isLocalFile())
        return std::nullopt;
    return std::filesystem::path(url.toLocalFile().toStdString());
}

// A missing or unreadable time gives an invalid QDateTime, which ownEntries ranks behind the valid
// ones.
QDateTime timestamp(const XmlNode& node, const QString& key) {
    auto text = node.attribute(key);
    if (!text)
        return {};
    return QDateTime::fromString(*text, Qt::ISODateWithMs);
}

// Milliseconds must be written, because noteOpened separates two openings by as little as one
// millisecond; whole seconds would make them equal when read back.
QString timestampText(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// A position, not a pointer: it is good until a child of the root is inserted or removed, after
// which ownEntries must be called again.
struct OwnEntry {
    size_t index; // among the root's children
    QDateTime modified;
};

// This application's bookmarks, most recent first; entries without a usable time rank by their place in the
// file, later ones being newer (new bookmarks are appended).
std::vector<OwnEntry> ownEntries(XmlNode& root) {
    std::vector<OwnEntry> entries;
    for (size_t i = 0; i < root.children.size(); ++i) {
        XmlNode& node = root.children[i];
        if (!isBookmark(node))
            continue;
        if (XmlNode* application = ownApplication(node))
            entries.push_back({i, timestamp(*application, QStringLiteral("modified"))});
    }
    // Valid times come first, newest leading; equal or invalid times fall back to the higher
    // index. With times 10:00, none, 10:05, none at indexes 1, 3, 5, 7, the order is 5, 1, 7, 3.
    std::stable_sort(entries.begin(), entries.end(), [](const OwnEntry& a, const OwnEntry& b) {
        if (a.modified.isValid() != b.modified.isValid())
            return a.modified.isValid();
        if (a.modified != b.modified)
            return a.modified > b.modified;
        return a.index > b.index;
    });
    return entries;
}

// Takes the whitespace before the child along, so no blank line is left: ["\n  ", A, "\n  ", B,
// "\n"] without index 3 becomes ["\n  ", A, "\n"].
void removeRootChild(XmlNode& root, size_t index) {
    auto& list = root.children;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    if (index > 0 && list[index - 1].kind == XmlNode::Kind::text && list[index - 1].text.trimmed().isEmpty())
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(index - 1));
}

// Removes this application from the bookmarks at the given root indexes; bookmarks no other program names go.
void forget(XmlNode& root, std::vector<size_t> indexes) {
    // Sorting through reverse iterators gives descending order, so {1, 5, 3} becomes {5, 3, 1}.
    // Removing a bookmark shifts just the nodes behind it, and the extra node taken with it is
    // text, so the smaller indexes still to come remain right.
    std::sort(indexes.rbegin(), indexes.rend());
    for (size_t index : indexes)
        if (removeOwnApplication(root.children[index]))
            removeRootChild(root, index);
}

// The entry of a first opening, hence the count of 1; noteOpened raises it later. The single
// quotes around the command are part of the attribute's value.
XmlNode applicationElement(const QString& prefix, const QString& time) {
    return XmlNode::element(
        prefix + QStringLiteral(":application"),
        {{QStringLiteral("name"), QLatin1String(DocumentControllerRecentFiles::applicationName)},
         {QStringLiteral("exec"), QStringLiteral("'tonaro %u'")},
         {QStringLiteral("modified"), time},
         {QStringLiteral("count"), QStringLiteral("1")}});
}

// Builds the whole bookmark with its indentation as text nodes, since the writer adds none. It may
// declare prefixes on the root but does not insert the result; the caller does that.
XmlNode newBookmark(XmlNode& root, const QString& href, const std::filesystem::path& file,
                    const QString& time) {
    const QString bookmarkPrefix = prefixFor(root, bookmarkNamespace, QStringLiteral("bookmark"));
    const QString mimePrefix = prefixFor(root, mimeNamespace, QStringLiteral("mime"));
    const QString mimeType = QMimeDatabase().mimeTypeForFile(QString::fromStdString(file.string())).name();
    // Two spaces per level after a line break, so depth 4 gives eight. The last text in each
    // element is one level shallower, which lines its closing tag up with its opening tag.
    auto indent = [](int depth) {
        return XmlNode::characters(QStringLiteral("\n") + QString(2 * depth, QLatin1Char(' ')));
    };

    XmlNode applications = XmlNode::element(bookmarkPrefix + QStringLiteral(":applications"));
    applications.children = {indent(5), applicationElement(bookmarkPrefix, time), indent(4)};
    XmlNode metadata = XmlNode::element(
        QStringLiteral("metadata"), {{QStringLiteral("owner"), QStringLiteral("http://freedesktop.org")}});
    metadata.children = {
        indent(4),
        XmlNode::element(mimePrefix + QStringLiteral(":mime-type"), {{QStringLiteral("type"), mimeType}}),
        indent(4), std::move(applications), indent(3)};
    XmlNode info = XmlNode::element(QStringLiteral("info"));
    info.children = {indent(3), std::move(metadata), indent(2)};
    XmlNode bookmark = XmlNode::element(QStringLiteral("bookmark"), {{QStringLiteral("href"), href},
                                                                     {QStringLiteral("added"), time},
                                                                     {QStringLiteral("modified"), time},
                                                                     {QStringLiteral("visited"), time}});
    bookmark.children = {indent(2), std::move(info), indent(1)};
    return bookmark;
}

} // namespace

// The per-user data folder, on Linux usually ~/.local/share, where desktop programs share this
// list.
QString DocumentControllerRecentFiles::standardListPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/recently-used.xbel");
}

DocumentControllerRecentFiles::DocumentControllerRecentFiles(QString listPath)
    : listPath_(std::move(listPath)) {}

// Newest first. Bookmarks without a local path and files that no longer exist are left out of the
// result but stay in the list, so a file on a drive that is mounted again reappears. A missing or
// unusable list gives an empty result.
std::vector<std::filesystem::path> DocumentControllerRecentFiles::recentURLs() const {
    ReadOutcome list = readList(listPath_);
    if (list.state != ReadOutcome::State::parsed)
        return {};
    XmlNode& root = *list.document.root();
    std::vector<std::filesystem::path> files;
    for (const OwnEntry& entry : ownEntries(root)) {
        auto href = root.children[entry.index].attribute(QStringLiteral("href"));
        auto path = href ? localPath(*href) : std::nullopt;
        // The overload with an error code does not throw; a path that cannot be examined counts as
        // not existing.
        std::error_code error;
        if (path && std::filesystem::exists(*path, error))
            files.push_back(*path);
    }
    return files;
}

// Updates the bookmark with the same href, or appends a new one, then drops this application's
// entries beyond maximumCount and saves. Another program's bookmark of the file is joined rather
// than doubled.
void DocumentControllerRecentFiles::noteOpened(const std::filesystem::path& file) {
    ReadOutcome list = readList(listPath_);
    if (list.state == ReadOutcome::State::unusable)
        return;
    XmlDocument document = list.state == ReadOutcome::State::parsed ? std::move(list.document) : emptyList();
    XmlNode& root = *document.root();

    // Times must rise strictly so that the order of the list is the order of opening, even within one tick.
    QDateTime now = QDateTime::currentDateTimeUtc();
    // Moves the time past each own entry that is not older. If the clock and the newest entry both
    // say 10:00:00.500, this opening gets 10:00:00.501; the same holds if the clock was set back.
    for (const OwnEntry& entry : ownEntries(root))
        if (entry.modified.isValid() && entry.modified >= now)
            now = entry.modified.addMSecs(1);
    const QString time = timestampText(now);

    const QString href = fileHref(file);
    XmlNode* existing = nullptr;
    for (auto& node : root.children)
        if (isBookmark(node) && node.attribute(QStringLiteral("href")) == href) {
            existing = &node;
            break;
        }
    if (existing) {
        existing->setAttribute(QStringLiteral("modified"), time);
        existing->setAttribute(QStringLiteral("visited"), time);
        if (XmlNode* application = ownApplication(*existing)) {
            application->setAttribute(QStringLiteral("modified"), time);
            bool counted = false;
            // A missing or non-numeric count restarts at 1, while "4" becomes "5".
            int count = application->attribute(QStringLiteral("count")).value_or(QString()).toInt(&counted);
            application->setAttribute(QStringLiteral("count"), QString::number(counted ? count + 1 : 1));
        } else {
            // Another program's bookmark of the same file: this application joins its list of applications.
            const QString prefix = prefixFor(root, bookmarkNamespace, QStringLiteral("bookmark"));
            XmlNode* info = existing->child(QStringLiteral("info"));
            if (!info) {
                // Each missing level is added and its pointer taken from the vector afterwards.
                // The vector one level up is not changed again, so the pointer stays valid while
                // the next level is filled.
                existing->children.push_back(XmlNode::element(QStringLiteral("info")));
                info = &existing->children.back();
            }
            XmlNode* metadata = info->child(QStringLiteral("metadata"));
            if (!metadata) {
                info->children.push_back(
                    XmlNode::element(QStringLiteral("metadata"),
                                     {{QStringLiteral("owner"), QStringLiteral("http://freedesktop.org")}}));
                metadata = &info->children.back();
            }
            XmlNode* applications = metadata->child(QStringLiteral("applications"));
            if (!applications) {
                metadata->children.push_back(XmlNode::element(prefix + QStringLiteral(":applications")));
                applications = &metadata->children.back();
            }
            applications->children.push_back(applicationElement(prefix, time));
        }
    } else {
        // Keep the closing tag on its own line: the new bookmark goes before the trailing whitespace.
        auto& children = root.children;
        // For ["\n"], the insert position is index 0: the indentation goes in first, then the
        // bookmark behind it, giving ["\n  ", bookmark, "\n"].
        auto position = children.end();
        if (!children.empty() && children.back().kind == XmlNode::Kind::text &&
            children.back().text.trimmed().isEmpty())
            position = children.end() - 1;
        position = children.insert(position, XmlNode::characters(QStringLiteral("\n  ")));
        // `position` was renewed by the insert before. newBookmark may add attributes to the root
        // but no children, so the iterator is still valid here.
        children.insert(position + 1, newBookmark(root, href, file, time));
    }

    // Ranked again because the insertion moved indexes and the new entry must count; its time is
    // the newest, so it is not among those cut unless the limit is zero.
    auto entries = ownEntries(root);
    if (entries.size() > static_cast<size_t>(maximumCount)) {
        std::vector<size_t> oldest;
        for (size_t i = maximumCount; i < entries.size(); ++i)
            oldest.push_back(entries[i].index);
        forget(root, oldest);
    }
    writeList(listPath_, document);
}

// Takes this application out of its bookmarks. Those that other programs also name stay in the
// list, without this application's entry.
void DocumentControllerRecentFiles::clear() {
    ReadOutcome list = readList(listPath_);
    if (list.state != ReadOutcome::State::parsed)
        return;
    XmlNode& root = *list.document.root();
    std::vector<size_t> own;
    for (const OwnEntry& entry : ownEntries(root))
        own.push_back(entry.index);
    // With nothing to remove, the shared file is not rewritten.
    if (own.empty())
        return;
    forget(root, own);
    writeList(listPath_, list.document);
}

} // namespace tonaro
