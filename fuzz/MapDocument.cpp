#include "fuzz/MapDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>

namespace fuzzsupport {

namespace {

struct DocDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

void IgnoreStructuredError(void* /*context*/, xmlError* /*error*/) {}

bool Is(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

std::string TextOf(const xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

std::string Attribute(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

const xmlNode* Child(const xmlNode* node, const char* name) {
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (Is(child, name)) {
            return child;
        }
    }
    return nullptr;
}

// Every element called name below node, at any depth.
void Collect(const xmlNode* node, const char* name, std::vector<const xmlNode*>& found) {
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (Is(child, name)) {
            found.push_back(child);
        }
        Collect(child, name, found);
    }
}

class CWalker {
public:
    explicit CWalker(MapDocument& document) : m_document(document) {}

    void Walk(const xmlNode* container) {
        for (const xmlNode* node = container->children; node != nullptr; node = node->next) {
            if (Is(node, "Schema")) {
                for (const xmlNode* f = node->children; f != nullptr; f = f->next) {
                    if (Is(f, "SimpleField")) {
                        m_document.fields.push_back(Attribute(f, "name"));
                    }
                }
            } else if (Is(node, "Folder")) {
                EnterFolder(node);
            } else if (Is(node, "Placemark")) {
                AddPlacemark(node);
            }
        }
    }

private:
    void EnterFolder(const xmlNode* node) {
        MapFolder folder;
        if (const xmlNode* name = Child(node, "name")) {
            folder.name = TextOf(name);
        }
        if (const xmlNode* style = Child(node, "styleUrl")) {
            folder.style = TextOf(style);
        }
        m_stack.push_back(m_document.folders.size());
        m_document.folders.push_back(folder);
        Walk(node);
        m_stack.pop_back();
    }

    void AddPlacemark(const xmlNode* node) {
        MapPlacemark placemark;
        placemark.folders = m_stack;
        for (const std::size_t folder : m_stack) {
            ++m_document.folders[folder].placemarks;
        }
        if (const xmlNode* style = Child(node, "styleUrl")) {
            placemark.style = TextOf(style);
        }
        std::vector<const xmlNode*> data;
        Collect(node, "SimpleData", data);
        for (const xmlNode* d : data) {
            placemark.values[Attribute(d, "name")] = TextOf(d);
        }
        for (const char* time : {"when", "begin", "end"}) {
            std::vector<const xmlNode*> times;
            Collect(node, time, times);
            for (const xmlNode* t : times) {
                placemark.times.push_back(TextOf(t));
            }
        }
        m_document.placemarks.push_back(std::move(placemark));
    }

    MapDocument& m_document;
    std::vector<std::size_t> m_stack;
};

}  // namespace

std::optional<MapDocument> ReadMapDocument(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    xmlInitParser();
    xmlSetStructuredErrorFunc(nullptr, IgnoreStructuredError);
    const std::unique_ptr<xmlDoc, DocDeleter> doc(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE));
    if (!doc) {
        return std::nullopt;
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    const xmlNode* body = root != nullptr ? Child(root, "Document") : nullptr;
    if (body == nullptr) {
        return std::nullopt;
    }
    MapDocument document;
    CWalker(document).Walk(body);
    return document;
}

}  // namespace fuzzsupport
