// Position, rotation and scale of a GameObject and its place in the hierarchy. Local values
// are relative to the parent; world values are computed through the parents on each call.
// Rotation is in degrees about z, counter-clockwise. A transform lives and dies with its
// GameObject and owns its children (destroying a parent destroys them).
#pragma once

#include "engine/core/vector.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace km {

class GameObject;

// A 2D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Matrix2D {
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;

    static Matrix2D TRS(Vector2 translation, float rotationDegrees, Vector2 scale);
    Matrix2D operator*(const Matrix2D& o) const;
    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vector2 ApplyVector(Vector2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // The identity when the map is singular (a zero scale).
    Matrix2D Inverse() const;
};

class Transform {
public:
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject* gameObject() const { return gameObject_; }
    // For ObjectRef<Transform>: a transform lives exactly as long as its GameObject.
    std::weak_ptr<void> WeakToken() const;

    // Local values (relative to the parent).
    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 position) { localPosition_ = position; }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 scale) { localScale_ = scale; }
    float localRotationDegrees() const { return localRotationDegrees_; }
    void SetLocalRotationDegrees(float degrees) { localRotationDegrees_ = degrees; }

    // World values, through every parent.
    Vector3 position() const;
    void SetPosition(Vector3 worldPosition);
    float rotationDegrees() const;
    void SetRotationDegrees(float worldDegrees);
    // The product of the scales up the hierarchy (exact unless a rotated parent is scaled
    // unevenly).
    Vector3 lossyScale() const;
    Matrix2D LocalMatrix() const;
    Matrix2D WorldMatrix() const;
    // Local point <-> world point (z: offset by the parents' z, scaled by their z scales).
    Vector3 TransformPoint(Vector3 localPoint) const;
    Vector3 InverseTransformPoint(Vector3 worldPoint) const;
    void Translate(Vector3 delta) { localPosition_ += delta; }

    // Hierarchy.
    Transform* parent() const { return parent_; }
    Transform* root();
    // Moves this object under `newParent` (nullptr: a root of its scene). With
    // worldPositionStays the world position, rotation and scale are kept, otherwise the
    // local values are. A parent in another scene takes the object into that scene.
    // Refuses (one log line) to make an object its own ancestor.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    std::size_t childCount() const { return children_.size(); }
    Transform* GetChild(std::size_t index) const;
    // A direct child by name, or a descendant by relative path "Child/Grandchild".
    Transform* Find(std::string_view nameOrPath) const;
    bool IsChildOf(const Transform* ancestor) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

private:
    friend class GameObject;
    friend class Scene;
    friend class SceneManager;
    friend struct ComponentLifecycle;
    // Takes this object out of its parent's children or its scene's roots.
    std::unique_ptr<GameObject> Detach();
    // The list that owns this object: the parent's children or the scene's roots.
    std::vector<std::unique_ptr<GameObject>>* OwnerList() const;
    explicit Transform(GameObject* owner);

    GameObject* gameObject_;
    Transform* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    Vector3 localPosition_{};
    Vector3 localScale_{1.0f, 1.0f, 1.0f};
    float localRotationDegrees_ = 0.0f;
};

} // namespace km
