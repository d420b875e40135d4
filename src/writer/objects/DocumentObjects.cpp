/*
 * Gives access to a document's stories by type and to its variables by name or index. The objects
 * hold the document and, for a variable, just its name; they look the rest up in the document's
 * content at each call, so they follow changes made elsewhere. Writing goes through the content's
 * setVariable, which creates, changes or removes a variable.
 */
#include "writer/objects/DocumentObjects.h"

#include "writer/objects/RangeObject.h"

namespace Writer {

namespace {

class StoryRangesObject : public CBaseObject<Word::StoryRanges> {
public:
    explicit StoryRangesObject(OpenDocumentPtr document) : m_document(std::move(document)) {}

    bool Exists(Word::StoryType type) override { return m_document->content().findStory(type); }
    Word::RangePtr Item(Word::StoryType type) override
    {
        Story* story = m_document->content().findStory(type);
        if (!story)
            ThrowNoSuchMember();
        // The span is fixed at the story's present length; this is not an Extent::whole.
        return new RangeObject({m_document, *story, {0, story->length()}});
    }

private:
    OpenDocumentPtr m_document;
};

class VariableObject : public CBaseObject<Word::Variable> {
public:
    VariableObject(OpenDocumentPtr document, std::wstring_view name)
        : m_document(std::move(document)), m_name(name)
    {
    }

    std::wstring Name() override { return m_name; }
    std::wstring Value() override { return findIn(m_document->content().settings().variables)->value; }
    void SetValue(std::wstring_view value) override
    {
        // Called only for its check: setVariable also creates variables, so without it a deleted
        // one would come back.
        findIn(m_document->content().settings().variables);
        m_document->content().setVariable(m_name, std::wstring(value));
    }
    void Delete() override
    {
        findIn(m_document->content().settings().variables);
        // No value, as opposed to an empty one, asks for the removal.
        m_document->content().setVariable(m_name, std::nullopt);
    }

private:
    // The iterator points into the settings' own vector, so it has to be used before the variables
    // change. As the name is all that ties the object to its variable, the object works again once
    // a variable of that name is added anew.
    std::vector<Settings::Variable>::const_iterator
    findIn(const std::vector<Settings::Variable>& variables) const
    {
        const auto found = std::ranges::find(variables, m_name, &Settings::Variable::name);
        if (found == variables.end())
            ThrowDeleted();
        return found;
    }

    OpenDocumentPtr m_document;
    std::wstring m_name;
};

class VariablesObject : public CBaseObject<Word::Variables> {
public:
    explicit VariablesObject(OpenDocumentPtr document) : m_document(std::move(document)) {}

    int Count() override { return static_cast<int>(variables().size()); }
    Word::VariablePtr Item(int index) override
    {
        // CheckedIndex turns 1 into 0 and throws for 0 or for anything above Count().
        return new VariableObject(m_document, variables()[CheckedIndex(index, Count())].name);
    }
    Word::VariablePtr Item(std::wstring_view name) override
    {
        if (!Exists(name))
            ThrowNoSuchMember();
        return new VariableObject(m_document, name);
    }
    bool Exists(std::wstring_view name) override
    {
        return std::ranges::count(variables(), name, &Settings::Variable::name) > 0;
    }
    Word::VariablePtr Add(std::wstring_view name) override
    {
        // An existing variable isn't returned or reset: its name is refused like an empty one.
        if (name.empty() || Exists(name))
            ThrowInvalidArgument();
        m_document->content().setVariable(std::wstring(name), std::wstring());
        return Item(name);
    }

private:
    const std::vector<Settings::Variable>& variables() const
    {
        return m_document->content().settings().variables;
    }

    OpenDocumentPtr m_document;
};

} // namespace

Word::StoryRangesPtr MakeStoryRanges(OpenDocumentPtr document)
{
    return new StoryRangesObject(std::move(document));
}

Word::VariablesPtr MakeVariables(OpenDocumentPtr document)
{
    return new VariablesObject(std::move(document));
}

} // namespace Writer
